#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Lists every place under src/ where a room includes a header of a higher
# room or calls into its namespace; exits 1 if there is any. Run from the
# source root.
import os
import re
import sys

order=['log','i18n','stats','models','meter','fleet','quick','designer']
rank={r:i for i,r in enumerate(order)}
where={}
for r in order:
    for f in os.listdir('src/'+r) if os.path.isdir('src/'+r) else []:
        where[f]=r
bad=[]
for r in order:
    d='src/'+r
    for f in sorted(os.listdir(d)):
        p=os.path.join(d,f)
        if not os.path.isfile(p): continue
        for n,line in enumerate(open(p,errors='replace'),1):
            m=re.match(r'\s*#\s*include\s*["<]([^">]+)[">]',line)
            if m:
                h=os.path.basename(m.group(1))
                hr=where.get(h)
                if hr and rank[hr]>rank[r]:
                    bad.append(f'{p}:{n}: includes {hr}/{h}')
            for ns,hr in (('kymeter::','meter'),('kyfleet::','fleet'),('kyquick::','quick'),('kymodel::','models')):
                if ns in line and rank[hr]>rank[r] and not line.strip().startswith('//'):
                    bad.append(f'{p}:{n}: calls {ns} ({hr})')
print('\n'.join(bad) or 'no upward include or call')
sys.exit(1 if bad else 0)
