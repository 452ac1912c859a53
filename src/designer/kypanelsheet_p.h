// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The panel's property sheet in Qt Designer: Designer's own sheet for the
// panel with the panel's row count and palette colours added, so that the
// property editor shows them and a saved form keeps them.
#ifndef KYPANELSHEET_P_H
#define KYPANELSHEET_P_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QExtensionFactory>

#include <utility>

#include "kypanelformproperties_p.h"

class KyCpuInfoWnd;
class QDesignerFormEditorInterface;

// Every entry of Designer's sheet keeps its index and is passed through
// (Designer's dynamic-property sheet shares those indices); the added
// properties follow them, in the group of the panel's own property. Until
// set, they read what the panel does; once set, the value set, and a row
// count is kept as set (at least 1) even where the panel, having fewer
// cells on this machine, lays out fewer rows. Reset gives 1 row and the
// colours the panel had when the sheet was made. Used on the GUI thread,
// as all of Designer.
class KyPanelPropertySheet : public QObject, public QDesignerPropertySheetExtension
{
    Q_OBJECT
    Q_INTERFACES(QDesignerPropertySheetExtension)

public:
    // designerSheet is Designer's sheet for panel; either may go first.
    KyPanelPropertySheet(KyCpuInfoWnd *panel, QObject *designerSheet, QObject *parent);

    int count() const override;
    int indexOf(const QString &name) const override;
    QString propertyName(int index) const override;
    QString propertyGroup(int index) const override;
    void setPropertyGroup(int index, const QString &group) override;
    bool hasReset(int index) const override;
    bool reset(int index) override;
    bool isVisible(int index) const override;
    void setVisible(int index, bool visible) override;
    bool isAttribute(int index) const override;
    void setAttribute(int index, bool attribute) override;
    QVariant property(int index) const override;
    void setProperty(int index, const QVariant &value) override;
    bool isChanged(int index) const override;
    void setChanged(int index, bool changed) override;
    bool isEnabled(int index) const override;

private:
    struct Added
    {
        QVariant value;
        QVariant resetValue;
        QString group;
        bool changed = false;
        bool visible = true;
    };

    // Designer's sheet, or null once it is gone.
    QDesignerPropertySheetExtension *designer() const;
    int designerCount() const;
    // The added property at index, or -1 for one of Designer's.
    int added(int index) const;
    // Designer's answer for its entry at index, or fallback once its sheet
    // is gone.
    template <typename R>
    R ask(R (QDesignerPropertySheetExtension::*get)(int) const, int index, R fallback) const
    {
        const QDesignerPropertySheetExtension *sheet = designer();
        return sheet ? (sheet->*get)(index) : fallback;
    }
    // A yes/no of the entry at index: the added property's own, or
    // Designer's.
    bool flag(int index, bool Added::*own, bool (QDesignerPropertySheetExtension::*designers)(int) const) const;
    void setFlag(int index, bool Added::*own, void (QDesignerPropertySheetExtension::*designers)(int, bool),
                 bool on);
    // Hands a change of its entry at index to Designer's sheet, if any.
    template <typename R, typename... Params, typename... Args>
    void tell(R (QDesignerPropertySheetExtension::*set)(int, Params...), int index, Args &&...args)
    {
        if (QDesignerPropertySheetExtension *sheet = designer())
            (sheet->*set)(index, std::forward<Args>(args)...);
    }

    QPointer<KyCpuInfoWnd> m_panel;
    QPointer<QObject> m_designerSheet;
    Added m_added[kydesigner::kPanelFormPropertyCount];
};

// Makes a KyPanelPropertySheet for every KyCpuInfoWnd Designer asks about,
// around the sheet Designer's own factories give. Registered after them, it
// is asked first.
class KyPanelSheetFactory : public QExtensionFactory
{
    Q_OBJECT

public:
    explicit KyPanelSheetFactory(QExtensionManager *parent);

    // Registers a factory with core's extension manager.
    static void registerWith(QDesignerFormEditorInterface *core);

protected:
    QObject *createExtension(QObject *object, const QString &iid, QObject *parent) const override;

private:
    // The panel whose Designer sheet is being asked for: the manager then
    // asks this factory again, which must pass.
    mutable QObject *m_asking = nullptr;
};

#endif // KYPANELSHEET_P_H
