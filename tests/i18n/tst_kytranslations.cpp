// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The library's texts in the user's language: the hover text, the names
// screen readers get and the fleet meter's status, with the catalogue that
// KyInstallTranslator finds for QLocale(), and the numbers in them.
#include <QtTest>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolTip>

#include "kyfakehttp.h"
#include "kyfixturepanel.h"
#include "kyfleetcpuwnd.h"
#include "kytranslator.h"

namespace {

// A shown panel of two processors, refreshed once with cpu1 45 % busy (30
// user, 10 system, 5 nice) at 2.45 GHz and 52.4 °C, where make and cc1plus
// run.
struct Meter : KyFixturePanel {
    // A constructor cannot end a test with QVERIFY, so a missing panel is only passed over here;
    // each test that makes a Meter checks m.panel before it uses the panel.
    Meter() : KyFixturePanel(2)
    {
        // The cpufreq file counts in kHz, so 2450000 becomes the 2.45 GHz of the hover text. The
        // sensor values on the next line are thousandths of a degree: 52400 is shown as 52 °C.
        machine.write(QStringLiteral("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq"), "2450000\n");
        machine.writeCoretemp({40000, 52400});
        // The task's ticks so far. followedLastLine() later raises them to 1062 and 520, and the
        // shares come from the differences, so a change here must be made there too.
        machine.writeTask(100, "make", 1000, 1);
        machine.writeTask(200, "cc1plus", 500, 1);
        // After the processor number come user, nice, system and idle, as in /proc/stat. The
        // counters only ever grow, so each later table in this file starts from these values.
        machine.setStat({{0, 100, 0, 100, 1100, 0, 0, 0, 0}, {1, 130, 5, 110, 1055, 0, 0, 0, 0}});
        if (panel)
            panel->showCpuUsage();
    }

    // Asks for the tooltip as the mouse would, with a help event at the middle of the cell.
    // sendEvent delivers it at once, so the text can be read on return without waiting for a hover
    // delay.
    QString hoverText(int cell) const
    {
        QWidget *w = cells.at(cell);
        const QPoint local(w->width() / 2, w->height() / 2);
        QHelpEvent event(QEvent::ToolTip, local, w->mapToGlobal(local));
        QApplication::sendEvent(w, &event);
        const QString text = QToolTip::text();
        // Takes the tooltip down again so that the refreshes that follow do not count as made
        // while it is shown.
        QToolTip::hideText();
        return text;
    }

    // The last line of cell 1's tooltip after a refresh while it is shown,
    // over which make and cc1plus use 62 and 20 of cpu1's 100 ticks.
    QString followedLastLine()
    {
        // The tooltip stays up through the refreshes below, since the tasks line only comes with a
        // refresh while it is shown; hideText waits until the text has been read.
        QWidget *w = cells.at(1);
        const QPoint local(w->width() / 2, w->height() / 2);
        QHelpEvent event(QEvent::ToolTip, local, w->mapToGlobal(local));
        QApplication::sendEvent(w, &event);
        // A refresh that looks once more, whenever the show looked last.
        machine.setStat({{0, 100, 0, 100, 1300, 0, 0, 0, 0}, {1, 130, 5, 110, 1255, 0, 0, 0, 0}});
        // Only idle has grown since the last table, so this refresh finds no work and leaves a
        // starting point for the tasks: make at 1000 ticks, cc1plus at 500.
        panel->showCpuUsage();
        // Both task files change before the refresh that reads them: 1062 - 1000 = 62 and 520 -
        // 500 = 20 ticks.
        machine.writeTask(100, "make", 1062, 1);
        machine.writeTask(200, "cc1plus", 520, 1);
        // cpu1 grows by 62 user, 20 system and 18 idle (1273 - 1255), 100 ticks in all, so the
        // tasks' 62 and 20 ticks are also their percentages.
        machine.setStat({{0, 100, 0, 100, 1400, 0, 0, 0, 0}, {1, 192, 5, 130, 1273, 0, 0, 0, 0}});
        panel->showCpuUsage();
        const QString text = QToolTip::text().section(QLatin1Char('\n'), -1);
        QToolTip::hideText();
        return text;
    }
};

// A fleet meter whose server takes the request and never answers, asked
// again before the transfer times out: it gives up on the first answer.
QString fleetGiveUpStatus()
{
    // The answer is queued before the meter gets its source, so that the very first request is the
    // one left hanging.
    KyFakeHttp server;
    KyFakeHttp::Answer hang;
    hang.hang = true;
    server.answers << hang;
    KyFleetCpuWnd fleet;
    // This interval is the number quoted in the status, and it has five digits so that the
    // locale's grouping shows: 60000 in C, 60,000 in English, 60.000 in German.
    fleet.setInterval(60000);
    const QUrl url = server.url(QStringLiteral("/metrics"));
    fleet.setSource(url);
    // The refresh below must find a transfer under way, so the event loop runs until the server
    // has seen the request. After 5 s a text is returned that matches no row, and the failed
    // comparison then tells why.
    if (!QTest::qWaitFor([&server]() { return !server.requests.isEmpty(); }, 5000))
        return QStringLiteral("(no request)");
    fleet.refresh();
    // The status begins with the URL, which comes from the running server; cutting it off leaves a
    // text the rows can hold.
    return fleet.statusText().mid(url.toDisplayString().size());
}

} // namespace

// Qt Test runs the private slots as tests, once for each row where a slot of the same name with
// _data exists. The default locale and the installed translator belong to the whole process, so
// cleanup() puts them back after every run.
class TestKyTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void texts_data();
    void texts();
    void catalogueIsReplaced();
    void directoryWithoutCatalogue();
    void languageList_data();
    void languageList();
};

void TestKyTranslations::cleanup()
{
    // The locale goes first, because KyInstallTranslator looks for a catalogue for QLocale(). For
    // the C locale it finds none, which takes away the one a test installed.
    QLocale::setDefault(QLocale::c());
    KyInstallTranslator(QStringLiteral(KY_CATALOGUE_DIR));
}

void TestKyTranslations::texts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("panelName");
    QTest::addColumn<QString>("cellName");
    QTest::addColumn<QString>("fleetStatus");
    // The column names are the strings that QFETCH and QTEST use in texts(), so a renamed column
    // has to be renamed there as well.
    QTest::addColumn<QString>("tasks");

    QTest::newRow("C: as without a catalogue")
        << "C" << false << "CPU 1: 45.0 %\nuser 30.0 %, system 10.0 %, nice 5.0 %\n2.45 GHz, 52 °C"
        << "CPU usage"
        << "CPU 1"
        << ": no complete answer within 60000 ms"
        << "top: make 62 %, cc1plus 20 %";
    // The texts are the same as for C since they are English in the source; only the grouped
    // 60,000 shows that numbers follow the locale even with no catalogue installed.
    QTest::newRow("English: no catalogue, English numbers")
        << "en_US" << false << "CPU 1: 45.0 %\nuser 30.0 %, system 10.0 %, nice 5.0 %\n2.45 GHz, 52 °C"
        << "CPU usage"
        << "CPU 1"
        << ": no complete answer within 60,000 ms"
        << "top: make 62 %, cc1plus 20 %";
    QTest::newRow("German")
        << "de_DE" << true << "CPU 1: 45,0 %\nBenutzer 30,0 %, System 10,0 %, Nice 5,0 %\n2,45 GHz, 52 °C"
        << "CPU-Auslastung"
        << "CPU 1"
        << ": keine vollständige Antwort innerhalb von 60.000 ms"
        << "am aktivsten: make 62 %, cc1plus 20 %";
    // Swiss numbers have a decimal point where German ones have a comma. The grouping sign depends
    // on Qt's locale data, so the expected number is made with QLocale instead of being written
    // out.
    QTest::newRow("Swiss German: the German catalogue, Swiss numbers")
        << "de_CH" << true << "CPU 1: 45.0 %\nBenutzer 30.0 %, System 10.0 %, Nice 5.0 %\n2.45 GHz, 52 °C"
        << "CPU-Auslastung"
        << "CPU 1"
        << QStringLiteral(": keine vollständige Antwort innerhalb von %1 ms").arg(QLocale("de_CH").toString(60000))
        << "am aktivsten: make 62 %, cc1plus 20 %";
    // French puts a no-break space before the colon, the percent sign and the units. The texts
    // below are written with plain spaces to stay readable, and the replacements then exchange
    // just those spaces.
    const QString nbsp(QChar(0x00a0));
    QTest::newRow("French")
        << "fr_FR" << true
        << QStringLiteral("CPU 1 : 45,0 %\nutilisateur 30,0 %, système 10,0 %, nice 5,0 %\n2,45 GHz, 52 °C")
               .replace(QStringLiteral(" :"), nbsp + QLatin1Char(':'))
               .replace(QStringLiteral(" %"), nbsp + QLatin1Char('%'))
               .replace(QStringLiteral(" GHz"), nbsp + QStringLiteral("GHz"))
               .replace(QStringLiteral(" °C"), nbsp + QStringLiteral("°C"))
        << "Utilisation du processeur"
        << "CPU 1"
        << nbsp + QStringLiteral(": aucune réponse complète en %1").arg(QLocale("fr_FR").toString(60000)) + nbsp
               + QStringLiteral("ms")
        << QStringLiteral("les plus actifs : make 62 %, cc1plus 20 %")
               .replace(QStringLiteral(" :"), nbsp + QLatin1Char(':'))
               .replace(QStringLiteral(" %"), nbsp + QLatin1Char('%'));
}

void TestKyTranslations::texts()
{
    QFETCH(QString, locale);
    QFETCH(bool, installed);
    // Set before the catalogue is looked up and before the panel is made, as both the lookup and
    // the numbers depend on it.
    QLocale::setDefault(QLocale(locale));
    // The default lookup: the catalogues beside the (uninstalled) library.
    QCOMPARE(KyInstallTranslator(), installed);

    Meter m;
    QVERIFY(m.panel);
    // Guards the at(1) in hoverText() and followedLastLine(), which needs a second cell.
    QCOMPARE(m.cells.size(), 2);
    QTEST(m.hoverText(1), "hover");
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m.panel.get());
    QVERIFY(panel);
    QTEST(panel->text(QAccessible::Name), "panelName");
    // Child 1 of the panel's accessible interface is cell 1, the same cell whose hover text was
    // read above.
    QTEST(panel->child(1)->text(QAccessible::Name), "cellName");
    // A screen reader's description is the hover text.
    QTEST(panel->child(1)->text(QAccessible::Description), "hover");
    // The total stays as it is in every language.
    QSignalSpy total(m.panel.get(), &KyCpuInfoWnd::totleCpuUsage);
    // Both processors gain 100 ticks of idle and nothing else, so the total is exactly 0. It is
    // expected with a point and no space, also where the hover text has 45,0 %.
    m.machine.setStat({{0, 100, 0, 100, 1200, 0, 0, 0, 0}, {1, 130, 5, 110, 1155, 0, 0, 0, 0}});
    m.panel->showCpuUsage();
    // value() gives an empty variant if no signal came, so the comparison fails instead of reading
    // past the end of the list.
    QCOMPARE(total.value(0).value(0).toString(), QStringLiteral("CPU: 0.00%"));

    QTEST(fleetGiveUpStatus(), "fleetStatus");

    // The tasks line comes with the second look, the refresh while shown.
    QTEST(m.followedLastLine(), "tasks");
}

void TestKyTranslations::catalogueIsReplaced()
{
    Meter m;
    QVERIFY(m.panel);
    // The interface is taken once, before any catalogue is installed here, and asked again after
    // each change: the name has to be looked up at every query and not kept from the first.
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m.panel.get());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(KyInstallTranslator(QStringLiteral(KY_CATALOGUE_DIR)));
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("CPU-Auslastung"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QVERIFY(KyInstallTranslator(QStringLiteral(KY_CATALOGUE_DIR)));
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Utilisation du processeur"));
    // A locale without a catalogue takes the last one away.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QVERIFY(!KyInstallTranslator(QStringLiteral(KY_CATALOGUE_DIR)));
    // Back to the source text, which shows that the French catalogue was removed and not merely
    // left unreplaced.
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("CPU usage"));
}

void TestKyTranslations::directoryWithoutCatalogue()
{
    // German has a catalogue beside the library, as the de_DE row of texts() shows, so a fallback
    // to that place would be noticed here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTemporaryDir empty;
    // Only where it is told to look: the catalogue beside the library is
    // not taken instead.
    QVERIFY(!KyInstallTranslator(empty.path()));
    Meter m;
    QVERIFY(m.panel);
    QCOMPARE(QAccessible::queryAccessibleInterface(m.panel.get())->text(QAccessible::Name), QStringLiteral("CPU usage"));
}

void TestKyTranslations::languageList_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("name");

    const QString english = QStringLiteral("CPU usage");
    const QString german = QStringLiteral("CPU-Auslastung");
    const QString french = QStringLiteral("Utilisation du processeur");
    // LANGUAGE is a list in order of preference. English ends the search although it has no
    // catalogue, because the source texts are English already; German further down must not win.
    QTest::newRow("English first, German after") << QStringList{"LANGUAGE=en_US:de", "LANG=en_US.UTF-8"} << false
                                                 << english;
    QTest::newRow("English first, German LANG") << QStringList{"LANGUAGE=en", "LANG=de_DE.UTF-8"} << false << english;
    QTest::newRow("German first") << QStringList{"LANGUAGE=de:en", "LANG=en_US.UTF-8"} << true << german;
    // Spanish has no catalogue and is not the source language, so the search goes on to fr and
    // stops there, before de.
    QTest::newRow("no catalogue, then French") << QStringList{"LANGUAGE=es:fr:de", "LANG=es_ES.UTF-8"} << true
                                               << french;
    QTest::newRow("no catalogue, then English") << QStringList{"LANGUAGE=es:en:de", "LANG=es_ES.UTF-8"} << false
                                                << english;
    QTest::newRow("unknown name passed by") << QStringList{"LANGUAGE=xx:fr", "LANG=de_DE.UTF-8"} << true << french;
    QTest::newRow("Austrian German: the German catalogue") << QStringList{"LANG=de_AT.UTF-8"} << true << german;
    QTest::newRow("LC_MESSAGES before LANG") << QStringList{"LC_MESSAGES=de_DE.UTF-8", "LANG=en_US.UTF-8"} << true
                                             << german;
    QTest::newRow("LC_ALL before LANG") << QStringList{"LC_ALL=fr_FR.UTF-8", "LANG=de_DE.UTF-8"} << true << french;
    QTest::newRow("C") << QStringList{"LANG=C.UTF-8"} << false << english;
    // Leaves all four variables unset, since languageList() removes them before it adds a row's
    // settings.
    QTest::newRow("nothing set") << QStringList() << false << english;
}

// Each case in a fresh host: QLocale reads the environment once.
void TestKyTranslations::languageList()
{
    QFETCH(QStringList, environment);
    // The rest of the environment is kept, as the host may need it to start; only the four
    // variables that choose the language are dropped, so the tester's own settings cannot change a
    // result.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QLatin1String(name));
    // Splits at the first equals sign only: LANG=de_DE.UTF-8 gives the name LANG and, as
    // everything after it, the value de_DE.UTF-8.
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(KY_TRANSLATOR_PROBE), {QStringLiteral(KY_CATALOGUE_DIR)});
    QVERIFY(host.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash. The probe returns 2 when
    // its argument count is wrong.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    // The probe prints two lines in UTF-8, the answer and then the name. value() yields an empty
    // string for a line that is not there, so short output fails the comparison.
    const QStringList out = QString::fromUtf8(host.readAllStandardOutput()).split(QLatin1Char('\n'));
    QFETCH(bool, installed);
    QCOMPARE(out.value(0), QLatin1String(installed ? "installed" : "none"));
    QTEST(out.value(1), "name");
}

QTEST_MAIN(TestKyTranslations)
#include "tst_kytranslations.moc"
