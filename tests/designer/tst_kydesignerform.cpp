// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The plugin inside Qt Designer's own form editor, built from Designer's
// components as the designer program builds itself: the property editor's
// lists for the library's widgets, the panel's added properties edited as a
// user edits them, and the form Designer saves from them, read back.
#include <QtTest>

#include <QDomDocument>
#include <QTreeWidget>
#include <QMetaProperty>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QDesignerWidgetDataBaseInterface>
#include <QtDesigner/QExtensionManager>

#include <memory>

#include "kycpuinfoex.h"
#include "kycpuinfownd.h"
#include "kyfixturemachine.h"
#include "kyfleetcpuwnd.h"
#include "kythemepalettes.h"

namespace {

// A form holding the widget with the given XML inside its element.
QString formWith(const QString &className, const QString &properties = QString())
{
    return QStringLiteral("<ui version=\"4.0\"><class>Form</class>"
                          "<widget class=\"QWidget\" name=\"Form\">"
                          "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>240</width>"
                          "<height>120</height></rect></property>"
                          "<widget class=\"%1\" name=\"meter\">"
                          "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>200</width>"
                          "<height>60</height></rect></property>%2</widget>"
                          "</widget></ui>")
        .arg(className, properties);
}

// A <property> Designer wrote for the widget called meter: its name, its
// value's text, and whether it carries a stdset attribute.
struct Saved
{
    QString name;
    QString value;
    bool stdset = false;
};

// Those properties, in the order written.
QList<Saved> savedProperties(const QString &contents)
{
    QList<Saved> saved;
    QDomDocument dom;
    if (!dom.setContent(contents))
        return saved;
    const QDomNodeList widgets = dom.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < widgets.size(); ++i) {
        const QDomElement widget = widgets.at(i).toElement();
        if (widget.attribute(QStringLiteral("name")) != QLatin1String("meter"))
            continue;
        for (QDomElement p = widget.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property")))
            saved.append({p.attribute(QStringLiteral("name")), p.firstChildElement().text(),
                          p.hasAttribute(QStringLiteral("stdset"))});
    }
    return saved;
}

// The one called name; its name is empty where there is none.
Saved savedProperty(const QString &contents, const QString &name)
{
    for (const Saved &p : savedProperties(contents))
        if (p.name == name)
            return p;
    return {};
}

} // namespace

class tst_KyDesignerForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void propertyEditorLists_data();
    void propertyEditorLists();
    void editReachesPanelAndForm_data();
    void editReachesPanelAndForm();
    void resetLeavesItOutOfForm();
    void unsetColoursShowPanels();
    void fleetFormSetsSourceLast();

private:
    // A form window of Designer's holding formXml.
    QDesignerFormWindowInterface *openForm(const QString &formXml);
    // The widget called meter in a new such form window, or null.
    template <class W>
    W *openMeter(const QString &formXml)
    {
        QDesignerFormWindowInterface *form = openForm(formXml);
        return form ? form->mainContainer()->findChild<W *>(QStringLiteral("meter")) : nullptr;
    }
    QDesignerPropertySheetExtension *sheet(QObject *widget) const;

    KyFixtureMachine m_machine;
    QDesignerFormEditorInterface *m_core = nullptr;
    QDesignerPropertyEditorInterface *m_editor = nullptr;
    QList<QDesignerFormWindowInterface *> m_forms;
};

void tst_KyDesignerForm::initTestCase()
{
    // Four processors, whatever this machine has: a panel of four cells
    // takes at most four rows.
    m_machine.makeMachine(4);
    m_machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;

    // Designer looks for its plugins in the designer folder of every
    // library path, as QT_PLUGIN_PATH gives it to the designer program.
    QCoreApplication::addLibraryPath(QStringLiteral(KY_PLUGINS_DIR));
    QDesignerComponents::initializeResources();
    m_core = QDesignerComponents::createFormEditor(this);
    QVERIFY(m_core);
    // The property editor, then the integration, which ties the form
    // windows to it; without the integration no form window can be made.
    m_editor = QDesignerComponents::createPropertyEditor(m_core, nullptr);
    m_core->setPropertyEditor(m_editor);
    new QDesignerIntegration(m_core, m_core);
    QDesignerComponents::initializePlugins(m_core);

    // The widget box and the form loader both go by Designer's widget
    // database: each class must be there as a custom widget of ours.
    QDesignerWidgetDataBaseInterface *db = m_core->widgetDataBase();
    for (const char *name : {"KyCpuInfoWnd", "KyCpuInfoWidget", "KyFleetCpuWnd"}) {
        const int i = db->indexOfClassName(QLatin1String(name));
        QVERIFY2(i >= 0, name);
        QCOMPARE(db->item(i)->group(), QStringLiteral("libkycpuusage"));
        QVERIFY(db->item(i)->isCustom());
    }
}

void tst_KyDesignerForm::cleanupTestCase()
{
    qDeleteAll(m_forms);
    m_forms.clear();
    delete m_editor;
}

QDesignerFormWindowInterface *tst_KyDesignerForm::openForm(const QString &formXml)
{
    QDesignerFormWindowInterface *form = m_core->formWindowManager()->createFormWindow();
    m_forms.append(form);
    if (!form->setContents(formXml))
        return nullptr;
    return form;
}

QDesignerPropertySheetExtension *tst_KyDesignerForm::sheet(QObject *widget) const
{
    return qt_extension<QDesignerPropertySheetExtension *>(m_core->extensionManager(), widget);
}

void tst_KyDesignerForm::propertyEditorLists_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("names");
    // Designer's own entries stay beside the added ones.
    QTest::newRow("panel") << QStringLiteral("KyCpuInfoWnd")
                           << QStringList{QStringLiteral("objectName"), QStringLiteral("geometry"),
                                          QStringLiteral("maxInfoWidth"), QStringLiteral("rowCount"),
                                          QStringLiteral("colorsFromPalette")};
    QTest::newRow("fleet") << QStringLiteral("KyFleetCpuWnd")
                           << QStringList{QStringLiteral("geometry"), QStringLiteral("source"),
                                          QStringLiteral("selector"), QStringLiteral("labelName"),
                                          QStringLiteral("interval"), QStringLiteral("maxRows")};
}

// The property editor shows what the widget's sheet lists as visible and
// enabled, and a form saves what the sheet marks changed: a widget just
// dropped on a form must write none of them.
void tst_KyDesignerForm::propertyEditorLists()
{
    QFETCH(QString, className);
    QFETCH(QStringList, names);

    auto *meter = openMeter<QWidget>(formWith(className));
    QVERIFY(meter);
    QDesignerFormWindowInterface *form = QDesignerFormWindowInterface::findFormWindow(meter);
    QCOMPARE(QString::fromLatin1(meter->metaObject()->className()), className);
    QDesignerPropertySheetExtension *s = sheet(meter);
    QVERIFY(s);
    // What Designer's property editor then shows, read off its tree.
    m_editor->setObject(meter);
    QStringList shown;
    for (QTreeWidget *tree : m_editor->findChildren<QTreeWidget *>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            shown.append((*it)->text(0));

    for (const QString &name : std::as_const(names)) {
        const int i = s->indexOf(name);
        QVERIFY2(i >= 0 && i < s->count(), qPrintable(name + QStringLiteral(" is not in the sheet")));
        QCOMPARE(s->propertyName(i), name);
        QVERIFY2(s->isVisible(i), qPrintable(name));
        QVERIFY2(s->isEnabled(i), qPrintable(name));
        QVERIFY2(!s->isAttribute(i), qPrintable(name));
        if (name != QLatin1String("geometry") && name != QLatin1String("objectName"))
            QVERIFY2(!s->isChanged(i), qPrintable(name));
        QVERIFY2(s->property(i).isValid(), qPrintable(name));
        QVERIFY2(shown.contains(name), qPrintable(name + QStringLiteral(" is not in the property editor")));
    }
    const QString saved = form->contents();
    for (const QString &name : std::as_const(names))
        if (name != QLatin1String("geometry") && name != QLatin1String("objectName"))
            QVERIFY2(savedProperty(saved, name).name.isEmpty(), qPrintable(name + QStringLiteral(" saved unedited")));

    if (className == QLatin1String("KyCpuInfoWnd")) {
        // Shown in the panel's own group, beside maxInfoWidth.
        const QString group = s->propertyGroup(s->indexOf(QStringLiteral("maxInfoWidth")));
        QCOMPARE(s->propertyGroup(s->indexOf(QStringLiteral("rowCount"))), group);
        QCOMPARE(s->propertyGroup(s->indexOf(QStringLiteral("colorsFromPalette"))), group);
        QCOMPARE(s->property(s->indexOf(QStringLiteral("rowCount"))).toInt(), 1);
    }
}

void tst_KyDesignerForm::editReachesPanelAndForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("saved");  // the text of the saved value
    QTest::addColumn<QVariant>("reading"); // the panel's getter then

    QTest::newRow("two rows") << QStringLiteral("rowCount") << QVariant(2) << QStringLiteral("2") << QVariant(2);
    // The form may be built on a machine with more processors: the request
    // is kept, and this four-cell panel lays out four rows.
    QTest::newRow("more rows than cells")
        << QStringLiteral("rowCount") << QVariant(9) << QStringLiteral("9") << QVariant(4);
    // The panel takes less than one row as one; the form says so.
    QTest::newRow("no rows") << QStringLiteral("rowCount") << QVariant(0) << QStringLiteral("1") << QVariant(1);
    QTest::newRow("palette colours")
        << QStringLiteral("colorsFromPalette") << QVariant(true) << QStringLiteral("true") << QVariant(true);
    QTest::newRow("fixed colours")
        << QStringLiteral("colorsFromPalette") << QVariant(false) << QStringLiteral("false") << QVariant(false);
}

// An edit in the property editor (Designer's undoable command, as the
// editor issues it) reaches the panel, is saved as a plain property (no
// stdset="0", so that uic calls the setter of that name), and a form read
// back from the saved text gives the same panel.
void tst_KyDesignerForm::editReachesPanelAndForm()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QString, saved);
    QFETCH(QVariant, reading);

    auto *panel = openMeter<KyCpuInfoWnd>(formWith(QStringLiteral("KyCpuInfoWnd")));
    QVERIFY(panel);
    QDesignerFormWindowInterface *form = QDesignerFormWindowInterface::findFormWindow(panel);
    // Start from the other colours, so that the edit has something to change.
    panel->setColorsFromPalette(!value.toBool());
    form->cursor()->setWidgetProperty(panel, name, value);

    const auto read = [&](const KyCpuInfoWnd *p) {
        return name == QLatin1String("rowCount") ? QVariant(p->rowCount()) : QVariant(p->colorsFromPalette());
    };
    QCOMPARE(read(panel), reading);
    QDesignerPropertySheetExtension *s = sheet(panel);
    QVERIFY(s->isChanged(s->indexOf(name)));

    const QString contents = form->contents();
    const Saved property = savedProperty(contents, name);
    QVERIFY2(!property.name.isEmpty(), qPrintable(contents));
    QVERIFY(!property.stdset);
    QCOMPARE(property.value, saved);

    // The panel's meta-object is what it was: the sheet adds to Designer's
    // view only, and leaves no dynamic property on the panel.
    const QMetaObject *mo = panel->metaObject();
    QCOMPARE(mo->propertyCount() - mo->propertyOffset(), 1);
    QVERIFY(!panel->property(name.toLatin1().constData()).isValid());

    auto *reread = openMeter<KyCpuInfoWnd>(contents);
    QVERIFY(reread);
    QDesignerFormWindowInterface *again = QDesignerFormWindowInterface::findFormWindow(reread);
    QCOMPARE(read(reread), reading);
    QDesignerPropertySheetExtension *s2 = sheet(reread);
    QVERIFY(s2->isChanged(s2->indexOf(name)));
    QCOMPARE(s2->property(s2->indexOf(name)).toString(), saved);
    QCOMPARE(savedProperty(again->contents(), name).value, saved);
}

// The editor's reset button: back to one row, and nothing in the form.
void tst_KyDesignerForm::resetLeavesItOutOfForm()
{
    auto *panel = openMeter<KyCpuInfoWnd>(formWith(
        QStringLiteral("KyCpuInfoWnd"), QStringLiteral("<property name=\"rowCount\"><number>3</number></property>")));
    QVERIFY(panel);
    QDesignerFormWindowInterface *form = QDesignerFormWindowInterface::findFormWindow(panel);
    QCOMPARE(panel->rowCount(), 3);

    form->cursor()->resetWidgetProperty(panel, QStringLiteral("rowCount"));
    QCOMPARE(panel->rowCount(), 1);
    QVERIFY(savedProperty(form->contents(), QStringLiteral("rowCount")).name.isEmpty());
}

// Until the user sets it, the editor shows what the panel does of itself:
// on a form in a dark theme its colours follow the palette. That is still
// nothing to save.
void tst_KyDesignerForm::unsetColoursShowPanels()
{
    auto *panel = openMeter<KyCpuInfoWnd>(formWith(QStringLiteral("KyCpuInfoWnd")));
    QVERIFY(panel);
    QDesignerFormWindowInterface *form = QDesignerFormWindowInterface::findFormWindow(panel);
    QDesignerPropertySheetExtension *s = sheet(panel);
    const int i = s->indexOf(QStringLiteral("colorsFromPalette"));
    QCOMPARE(s->property(i).toBool(), false);

    panel->setPalette(breezeDark());
    QCOMPARE(s->property(i).toBool(), true);
    QVERIFY(!s->isChanged(i));
    QVERIFY(savedProperty(form->contents(), QStringLiteral("colorsFromPalette")).name.isEmpty());
}

// Code generated from a form sets the properties in the order Designer
// saved them. The source starts the meter asking, and a selector or label
// name set after it starts a new fleet: the source must come last.
void tst_KyDesignerForm::fleetFormSetsSourceLast()
{
    auto *fleet = openMeter<KyFleetCpuWnd>(formWith(QStringLiteral("KyFleetCpuWnd")));
    QVERIFY(fleet);
    QDesignerFormWindowInterface *form = QDesignerFormWindowInterface::findFormWindow(fleet);
    // Edited source first, as a user may.
    form->cursor()->setWidgetProperty(fleet, QStringLiteral("source"), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    form->cursor()->setWidgetProperty(fleet, QStringLiteral("selector"), QStringLiteral("job=\"node\""));
    form->cursor()->setWidgetProperty(fleet, QStringLiteral("labelName"), QStringLiteral("nodename"));
    form->cursor()->setWidgetProperty(fleet, QStringLiteral("interval"), 5000);
    form->cursor()->setWidgetProperty(fleet, QStringLiteral("maxRows"), 3);

    QStringList order;
    for (const Saved &p : savedProperties(form->contents()))
        order.append(p.name);
    QCOMPARE(order, (QStringList{QStringLiteral("geometry"), QStringLiteral("selector"), QStringLiteral("labelName"),
                                 QStringLiteral("interval"), QStringLiteral("maxRows"), QStringLiteral("source")}));
}

QTEST_MAIN(tst_KyDesignerForm)
#include "tst_kydesignerform.moc"
