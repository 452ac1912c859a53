# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# The meter in a PyQt6 window, its total in a label; with a file name, saves
# a screenshot of the window after ten refreshes and quits.
import sys
from PyQt6.QtCore import QTimer
from PyQt6.QtWidgets import QApplication, QLabel, QVBoxLayout, QWidget
from kycpuusage import KyCpuInfoWnd

app = QApplication(sys.argv)
window = QWidget(windowTitle="CPU")
layout = QVBoxLayout(window)
meter, total = KyCpuInfoWnd(), QLabel("CPU:   --")
meter.totleCpuUsage.connect(total.setText)
layout.addWidget(meter)
layout.addWidget(total)
window.show()
if len(sys.argv) > 1:
    QTimer.singleShot(10000, lambda: (window.screen().grabWindow(window.winId()).save(sys.argv[1]), app.quit()))
sys.exit(app.exec())
