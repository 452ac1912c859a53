// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Designer plugin as Qt's form loader meets it: loaded from the build
// tree, it offers the library's widgets in its group, each with its icon,
// and a form made with it yields the library's own classes with the form's
// property values.
#include <QtTest>

#include <QDomDocument>
#include <QFile>
#include <QLayout>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <memory>
#include <utility>

#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kyfixturemachine.h"
#include "kyfleetcpuwnd.h"
#include "ui_meter.h"

namespace {

// The fleet meter's values in meter.ui.
void compareFleetToForm(const KyFleetCpuWnd *fleet)
{
    QCOMPARE(fleet->source(), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    QCOMPARE(fleet->selector(), QStringLiteral("job=\"node\",env=~\"prod|stage\""));
    QCOMPARE(fleet->labelName(), QStringLiteral("nodename"));
    QCOMPARE(fleet->interval(), 5000);
    QCOMPARE(fleet->maxRows(), 3);
}

} // namespace

class tst_KyDesignerPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void offersWidget_data();
    void offersWidget();
    void iconsTellWidgetsApart();
    void formYieldsLibraryClasses();
    void compiledFormBuilds();

private:
    KyFixtureMachine m_machine;
    std::unique_ptr<QPluginLoader> m_plugin;
    QList<QDesignerCustomWidgetInterface *> m_entries;
};

void tst_KyDesignerPlugin::initTestCase()
{
    // The panels the plugin makes sample a fixture machine of four
    // processors, never this one.
    m_machine.makeMachine(4);
    m_machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;

    const QDir dir(QStringLiteral(KY_DESIGNER_PLUGIN_DIR));
    const QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    m_plugin.reset(new QPluginLoader(dir.filePath(files.first())));
    QVERIFY2(m_plugin->load(), qPrintable(m_plugin->errorString()));
    auto *collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(m_plugin->instance());
    QVERIFY(collection);
    m_entries = collection->customWidgets();
    QCOMPARE(m_entries.size(), 3);
}

void tst_KyDesignerPlugin::cleanupTestCase()
{
    // Qt unloads plugins itself at exit; unloading here could pull the code
    // from under widgets still alive.
    m_entries.clear();
}

void tst_KyDesignerPlugin::offersWidget_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("header");
    QTest::newRow("panel") << QStringLiteral("KyCpuInfoWnd") << QStringLiteral("kycpuinfownd.h");
    QTest::newRow("cell") << QStringLiteral("KyCpuInfoWidget") << QStringLiteral("kycpuinfowidget.h");
    QTest::newRow("fleet") << QStringLiteral("KyFleetCpuWnd") << QStringLiteral("kyfleetcpuwnd.h");
}

void tst_KyDesignerPlugin::offersWidget()
{
    QFETCH(QString, className);
    QFETCH(QString, header);

    QDesignerCustomWidgetInterface *entry = nullptr;
    for (QDesignerCustomWidgetInterface *e : std::as_const(m_entries))
        if (e->name() == className)
            entry = e;
    QVERIFY2(entry, qPrintable(className + QStringLiteral(" is not offered")));

    QCOMPARE(entry->group(), QStringLiteral("libkycpuusage"));
    // uic writes this include into the host's generated code: it must be the
    // installed header's name, found through the package's include folder.
    QCOMPARE(entry->includeFile(), header);
    QVERIFY(!entry->isContainer());

    // The widget box shows the icon at its own size; an icon whose resource
    // is missing from the plugin is null and shows nothing.
    const QImage icon = entry->icon().pixmap(QSize(22, 22)).toImage();
    QVERIFY2(!icon.isNull(), "no icon");
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            opaque += qAlpha(icon.pixel(x, y)) == 255;
    QVERIFY2(opaque > icon.width() * icon.height() / 2, "the icon is mostly blank");

    // Designer takes the class from the template; one naming another class
    // would make it drop a different widget.
    QDomDocument dom;
    QVERIFY(dom.setContent(entry->domXml()));
    QCOMPARE(dom.documentElement().firstChildElement(QStringLiteral("widget")).attribute(QStringLiteral("class")),
             className);

    QWidget parent;
    QWidget *made = entry->createWidget(&parent);
    QVERIFY(made);
    QCOMPARE(made->parentWidget(), &parent);
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), className);
    QVERIFY(!made->isWindow());
}

// Three entries with one picture would leave the user guessing which
// widget is which.
void tst_KyDesignerPlugin::iconsTellWidgetsApart()
{
    QList<QImage> icons;
    for (QDesignerCustomWidgetInterface *e : std::as_const(m_entries)) {
        const QImage icon = e->icon().pixmap(QSize(22, 22)).toImage();
        for (const QImage &other : std::as_const(icons))
            QVERIFY2(icon != other, qPrintable(e->name() + QStringLiteral(" has another widget's icon")));
        icons.append(icon);
    }
}

void tst_KyDesignerPlugin::formYieldsLibraryClasses()
{
    QUiLoader loader;
    // Only our plugin: Qt's own Designer plugins are not under test.
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(KY_DESIGNER_PLUGIN_DIR));

    QFile form(QStringLiteral(KY_DESIGNER_FORM));
    QVERIFY(form.open(QIODevice::ReadOnly));
    std::unique_ptr<QWidget> top(loader.load(&form));
    QVERIFY2(top, qPrintable(loader.errorString()));

    auto *panel = qobject_cast<KyCpuInfoWnd *>(top->findChild<QWidget *>(QStringLiteral("cpuInfoWnd")));
    auto *cell = qobject_cast<KyCpuInfoWidget *>(top->findChild<QWidget *>(QStringLiteral("cpuInfoWidget")));
    QVERIFY2(panel, "the form's KyCpuInfoWnd is not the library's class");
    QVERIFY2(cell, "the form's KyCpuInfoWidget is not the library's class");
    auto *fleet = qobject_cast<KyFleetCpuWnd *>(top->findChild<QWidget *>(QStringLiteral("fleetCpuWnd")));
    QVERIFY2(fleet, "the form's KyFleetCpuWnd is not the library's class");

    QCOMPARE(panel->property("maxInfoWidth").toInt(), 25);
    QCOMPARE(panel->maxInfoWidth(), 25);
    const QMetaProperty prop = panel->metaObject()->property(panel->metaObject()->indexOfProperty("maxInfoWidth"));
    QVERIFY(prop.isDesignable());
    QVERIFY(prop.isWritable());

    // The fleet's settings are properties Designer can edit, and the form's
    // values reached the widget itself.
    for (const char *name : {"source", "selector", "labelName", "interval", "maxRows"}) {
        const QMetaProperty p = fleet->metaObject()->property(fleet->metaObject()->indexOfProperty(name));
        QVERIFY2(p.isValid() && p.isDesignable() && p.isWritable() && p.isStored(), name);
    }
    compareFleetToForm(fleet);

    // The panel's row count and colours are no properties of its
    // meta-object: the loader sets them as dynamic properties, which the
    // plugin's panel passes on to its setters.
    QCOMPARE(panel->rowCount(), 2);
    QVERIFY(panel->colorsFromPalette());

    // The form's value reached the cells: a 200-pixel panel of four cells
    // would share out 48 pixels each, so the cap of 25 is what holds them.
    top->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<KyCpuInfoWidget *> cells = panel->findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), 4);
    for (KyCpuInfoWidget *c : cells)
        QCOMPARE(c->width(), 25);
}

// A host that compiles the form with uic gets code that constructs each
// widget with its parent; it must build and give the same widgets.
void tst_KyDesignerPlugin::compiledFormBuilds()
{
    QWidget top;
    Ui::MeterForm ui;
    ui.setupUi(&top);
    QCOMPARE(ui.cpuInfoWnd->parentWidget(), &top);
    QCOMPARE(ui.cpuInfoWnd->maxInfoWidth(), 25);
    QCOMPARE(ui.cpuInfoWidget->parentWidget(), &top);
    QCOMPARE(ui.cpuInfoWnd->findChildren<KyCpuInfoWidget *>().size(), 4);
    // uic calls the panel's plain setRowCount() and setColorsFromPalette().
    QCOMPARE(ui.cpuInfoWnd->rowCount(), 2);
    QVERIFY(ui.cpuInfoWnd->colorsFromPalette());
    QCOMPARE(ui.fleetCpuWnd->parentWidget(), &top);
    compareFleetToForm(ui.fleetCpuWnd);
}

QTEST_MAIN(tst_KyDesignerPlugin)
#include "tst_kydesignerplugin.moc"
