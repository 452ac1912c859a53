// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kypanelsheet_p.h"

#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QExtensionManager>

#include "kycpuinfownd.h"

using namespace kydesigner;

KyPanelPropertySheet::KyPanelPropertySheet(KyCpuInfoWnd *panel, QObject *designerSheet, QObject *parent)
    : QObject(parent)
    , m_panel(panel)
    , m_designerSheet(designerSheet)
{
    // Beside maxInfoWidth, which Designer files under the class that
    // declares it.
    const QString group = QString::fromLatin1(panel->metaObject()->className());
    for (int i = 0; i < kPanelFormPropertyCount; ++i) {
        m_added[i].value = readPanelFormProperty(panel, i);
        m_added[i].resetValue = m_added[i].value;
        m_added[i].group = group;
    }
}

QDesignerPropertySheetExtension *KyPanelPropertySheet::designer() const
{
    return qobject_cast<QDesignerPropertySheetExtension *>(m_designerSheet.data());
}

int KyPanelPropertySheet::designerCount() const
{
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet ? sheet->count() : 0;
}

int KyPanelPropertySheet::added(int index) const
{
    const int n = designerCount();
    return index >= n && index < n + kPanelFormPropertyCount ? index - n : -1;
}

int KyPanelPropertySheet::count() const
{
    return designerCount() + kPanelFormPropertyCount;
}

int KyPanelPropertySheet::indexOf(const QString &name) const
{
    const int i = panelFormPropertyIndex(name);
    if (i >= 0)
        return designerCount() + i;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet ? sheet->indexOf(name) : -1;
}

QString KyPanelPropertySheet::propertyName(int index) const
{
    const int i = added(index);
    if (i >= 0)
        return panelFormPropertyName(i);
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet ? sheet->propertyName(index) : QString();
}

QString KyPanelPropertySheet::propertyGroup(int index) const
{
    const int i = added(index);
    if (i >= 0)
        return m_added[i].group;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet ? sheet->propertyGroup(index) : QString();
}

void KyPanelPropertySheet::setPropertyGroup(int index, const QString &group)
{
    const int i = added(index);
    if (i >= 0)
        m_added[i].group = group;
    else if (QDesignerPropertySheetExtension *sheet = designer())
        sheet->setPropertyGroup(index, group);
}

bool KyPanelPropertySheet::hasReset(int index) const
{
    if (added(index) >= 0)
        return true;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet && sheet->hasReset(index);
}

bool KyPanelPropertySheet::reset(int index)
{
    const int i = added(index);
    if (i < 0) {
        QDesignerPropertySheetExtension *sheet = designer();
        return sheet && sheet->reset(index);
    }
    setProperty(index, m_added[i].resetValue);
    m_added[i].changed = false;
    return true;
}

bool KyPanelPropertySheet::isVisible(int index) const
{
    const int i = added(index);
    if (i >= 0)
        return m_added[i].visible;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet && sheet->isVisible(index);
}

void KyPanelPropertySheet::setVisible(int index, bool visible)
{
    const int i = added(index);
    if (i >= 0)
        m_added[i].visible = visible;
    else if (QDesignerPropertySheetExtension *sheet = designer())
        sheet->setVisible(index, visible);
}

// The added ones are properties of the widget, never attributes of its
// place in a container.
bool KyPanelPropertySheet::isAttribute(int index) const
{
    if (added(index) >= 0)
        return false;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet && sheet->isAttribute(index);
}

void KyPanelPropertySheet::setAttribute(int index, bool attribute)
{
    if (added(index) >= 0)
        return;
    if (QDesignerPropertySheetExtension *sheet = designer())
        sheet->setAttribute(index, attribute);
}

QVariant KyPanelPropertySheet::property(int index) const
{
    const int i = added(index);
    if (i < 0) {
        const QDesignerPropertySheetExtension *sheet = designer();
        return sheet ? sheet->property(index) : QVariant();
    }
    // Until it is set, what the panel does of itself (its colours follow
    // a dark palette); once set, the value the form keeps.
    if (m_added[i].changed || !m_panel)
        return m_added[i].value;
    return readPanelFormProperty(m_panel, i);
}

void KyPanelPropertySheet::setProperty(int index, const QVariant &value)
{
    const int i = added(index);
    if (i < 0) {
        if (QDesignerPropertySheetExtension *sheet = designer())
            sheet->setProperty(index, value);
        return;
    }
    m_added[i].value = panelFormValue(i, value);
    if (m_panel)
        applyPanelFormProperty(m_panel, i, m_added[i].value);
}

bool KyPanelPropertySheet::isChanged(int index) const
{
    const int i = added(index);
    if (i >= 0)
        return m_added[i].changed;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet && sheet->isChanged(index);
}

void KyPanelPropertySheet::setChanged(int index, bool changed)
{
    const int i = added(index);
    if (i >= 0)
        m_added[i].changed = changed;
    else if (QDesignerPropertySheetExtension *sheet = designer())
        sheet->setChanged(index, changed);
}

bool KyPanelPropertySheet::isEnabled(int index) const
{
    if (added(index) >= 0)
        return true;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet && sheet->isEnabled(index);
}

KyPanelSheetFactory::KyPanelSheetFactory(QExtensionManager *parent)
    : QExtensionFactory(parent)
{
}

void KyPanelSheetFactory::registerWith(QDesignerFormEditorInterface *core)
{
    QExtensionManager *manager = core->extensionManager();
    manager->registerExtensions(new KyPanelSheetFactory(manager), Q_TYPEID(QDesignerPropertySheetExtension));
}

QObject *KyPanelSheetFactory::createExtension(QObject *object, const QString &iid, QObject *parent) const
{
    // The sheet is the panel's child, so that it goes with the panel; the
    // factory (parent) only forgets it then.
    Q_UNUSED(parent);
    auto *panel = qobject_cast<KyCpuInfoWnd *>(object);
    if (!panel || object == m_asking || iid != QLatin1String(Q_TYPEID(QDesignerPropertySheetExtension)))
        return nullptr;

    // The factories registered before this one give Designer's own sheet.
    m_asking = object;
    QObject *designerSheet = extensionManager()->extension(object, iid);
    m_asking = nullptr;
    if (!qobject_cast<QDesignerPropertySheetExtension *>(designerSheet))
        return nullptr;
    return new KyPanelPropertySheet(panel, designerSheet, panel);
}
