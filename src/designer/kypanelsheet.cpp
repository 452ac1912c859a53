// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kypanelsheet_p.h"

#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QExtensionManager>

#include "kycpuinfownd.h"

using namespace kydesigner;

// Shows the panel's two extra settings in Designer's property editor by wrapping the sheet
// Designer makes for the panel. The factory, once registered, fetches that sheet and builds a
// KyPanelPropertySheet around it. The wrapper numbers its own settings right after Designer's;
// added() tells the two ranges apart, and calls outside the added range go on to Designer's sheet.
// Values for the added settings reach the panel through the kydesigner functions.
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
        // Whatever the panel reports while the sheet is being built is what reset() later goes
        // back to.
        m_added[i].resetValue = m_added[i].value;
        m_added[i].group = group;
    }
}

QDesignerPropertySheetExtension *KyPanelPropertySheet::designer() const
{
    // The cast gives null when there is no sheet object, so callers have to handle null.
    return qobject_cast<QDesignerPropertySheetExtension *>(m_designerSheet.data());
}

int KyPanelPropertySheet::designerCount() const
{
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet ? sheet->count() : 0;
}

int KyPanelPropertySheet::added(int index) const
{
    // With 60 properties in Designer's sheet, index 60 gives 0 (rowCount) and 61 gives 1
    // (colorsFromPalette), while 59 and 62 give -1. The count is asked for on each call, so the
    // added indexes move up if Designer's sheet grows.
    const int n = designerCount();
    return index >= n && index < n + kPanelFormPropertyCount ? index - n : -1;
}

int KyPanelPropertySheet::count() const
{
    return designerCount() + kPanelFormPropertyCount;
}

int KyPanelPropertySheet::indexOf(const QString &name) const
{
    // The added names are looked up first, so they win over a property of the same name in
    // Designer's sheet.
    const int i = panelFormPropertyIndex(name);
    if (i >= 0)
        return designerCount() + i;
    const QDesignerPropertySheetExtension *sheet = designer();
    return sheet ? sheet->indexOf(name) : -1;
}

QString KyPanelPropertySheet::propertyName(int index) const
{
    const int i = added(index);
    return i >= 0 ? panelFormPropertyName(i) : ask(&QDesignerPropertySheetExtension::propertyName, index, QString());
}

QString KyPanelPropertySheet::propertyGroup(int index) const
{
    const int i = added(index);
    return i >= 0 ? m_added[i].group : ask(&QDesignerPropertySheetExtension::propertyGroup, index, QString());
}

void KyPanelPropertySheet::setPropertyGroup(int index, const QString &group)
{
    const int i = added(index);
    if (i >= 0)
        m_added[i].group = group;
    else
        tell(&QDesignerPropertySheetExtension::setPropertyGroup, index, group);
}

bool KyPanelPropertySheet::hasReset(int index) const
{
    // An added setting can be reset at any time, as its reset value is stored from construction
    // on.
    return added(index) >= 0 || ask(&QDesignerPropertySheetExtension::hasReset, index, false);
}

bool KyPanelPropertySheet::reset(int index)
{
    const int i = added(index);
    if (i < 0) {
        QDesignerPropertySheetExtension *sheet = designer();
        return sheet && sheet->reset(index);
    }
    // Goes through setProperty() so that the panel gets the value too. That leaves the changed
    // flag alone, so it is cleared separately, after which property() reads from the panel again.
    setProperty(index, m_added[i].resetValue);
    m_added[i].changed = false;
    return true;
}

// own names the field that answers for an added setting and designers the method to ask for any
// other index, so isVisible() and isChanged() can share one index test.
bool KyPanelPropertySheet::flag(int index, bool Added::*own,
                                bool (QDesignerPropertySheetExtension::*designers)(int) const) const
{
    const int i = added(index);
    return i >= 0 ? m_added[i].*own : ask(designers, index, false);
}

void KyPanelPropertySheet::setFlag(int index, bool Added::*own,
                                   void (QDesignerPropertySheetExtension::*designers)(int, bool), bool on)
{
    const int i = added(index);
    if (i >= 0)
        m_added[i].*own = on;
    else
        tell(designers, index, on);
}

bool KyPanelPropertySheet::isVisible(int index) const
{
    return flag(index, &Added::visible, &QDesignerPropertySheetExtension::isVisible);
}

void KyPanelPropertySheet::setVisible(int index, bool visible)
{
    setFlag(index, &Added::visible, &QDesignerPropertySheetExtension::setVisible, visible);
}

// The added ones are properties of the widget, never attributes of its
// place in a container.
bool KyPanelPropertySheet::isAttribute(int index) const
{
    return added(index) < 0 && ask(&QDesignerPropertySheetExtension::isAttribute, index, false);
}

void KyPanelPropertySheet::setAttribute(int index, bool attribute)
{
    // For an added setting the request is dropped, in step with isAttribute(), which answers false
    // for it.
    if (added(index) < 0)
        tell(&QDesignerPropertySheetExtension::setAttribute, index, attribute);
}

// The stored value and the panel's can differ: with a row count of 8 marked as changed on a panel
// of 4 cells, this gives 8, although the panel takes no more rows than it has cells.
QVariant KyPanelPropertySheet::property(int index) const
{
    const int i = added(index);
    if (i < 0)
        return ask(&QDesignerPropertySheetExtension::property, index, QVariant());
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
        tell(&QDesignerPropertySheetExtension::setProperty, index, value);
        return;
    }
    // Normalised before it is stored, so that form and panel are given the same value: a row count
    // of 0 is kept and applied as 1. The changed flag is not touched here; setChanged() sets it.
    m_added[i].value = panelFormValue(i, value);
    if (m_panel)
        applyPanelFormProperty(m_panel, i, m_added[i].value);
}

bool KyPanelPropertySheet::isChanged(int index) const
{
    return flag(index, &Added::changed, &QDesignerPropertySheetExtension::isChanged);
}

void KyPanelPropertySheet::setChanged(int index, bool changed)
{
    setFlag(index, &Added::changed, &QDesignerPropertySheetExtension::setChanged, changed);
}

bool KyPanelPropertySheet::isEnabled(int index) const
{
    return added(index) >= 0 || ask(&QDesignerPropertySheetExtension::isEnabled, index, false);
}

KyPanelSheetFactory::KyPanelSheetFactory(QExtensionManager *parent)
    : QExtensionFactory(parent)
{
}

void KyPanelSheetFactory::registerWith(QDesignerFormEditorInterface *core)
{
    QExtensionManager *manager = core->extensionManager();
    // The manager is the factory's parent and so deletes it. Registering under this one interface
    // id means the factory is consulted for property sheets only.
    manager->registerExtensions(new KyPanelSheetFactory(manager), Q_TYPEID(QDesignerPropertySheetExtension));
}

QObject *KyPanelSheetFactory::createExtension(QObject *object, const QString &iid, QObject *parent) const
{
    // The sheet is the panel's child, so that it goes with the panel; the
    // factory (parent) only forgets it then.
    Q_UNUSED(parent);
    auto *panel = qobject_cast<KyCpuInfoWnd *>(object);
    // The extension() call below makes the manager ask this factory again for the same panel.
    // m_asking makes that inner request return null, so that the manager moves on to the earlier
    // factories; without it the two would call each other endlessly.
    if (!panel || object == m_asking || iid != QLatin1String(Q_TYPEID(QDesignerPropertySheetExtension)))
        return nullptr;

    // The factories registered before this one give Designer's own sheet.
    m_asking = object;
    QObject *designerSheet = extensionManager()->extension(object, iid);
    m_asking = nullptr;
    // With no sheet to wrap, the factory makes none of its own.
    if (!qobject_cast<QDesignerPropertySheetExtension *>(designerSheet))
        return nullptr;
    return new KyPanelPropertySheet(panel, designerSheet, panel);
}
