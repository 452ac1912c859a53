// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The runner of the QML test cases: qmltestrunner's main, with the module
// imported from the build tree and a fixture machine the cases advance.
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantList>
#include <QtQuickTest>

#include "kyfixturemachine.h"

class FixtureSetup : public QObject
{
    Q_OBJECT

public:
    FixtureSetup()
    {
        for (int i = 0; i < 2; ++i)
            m_cpus.append(KyFixtureMachine::Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
        m_machine.makeMachine(int(m_cpus.size()));
        m_machine.use();
    }

    // One interval on the fixture machine: processor i is busy for
    // percents[i] ticks of 100, half user and half system; a processor
    // left out gains no ticks (offline).
    Q_INVOKABLE void advance(const QVariantList &percents)
    {
        for (int i = 0; i < m_cpus.size() && i < percents.size(); ++i) {
            const quint64 busy = quint64(percents.at(i).toInt());
            m_cpus[i].user += busy / 2;
            m_cpus[i].system += busy - busy / 2;
            m_cpus[i].idle += 100 - busy;
        }
        m_machine.setStat(m_cpus);
    }

    // A process's stat line: its name, its ticks so far and its processor.
    Q_INVOKABLE void writeTask(int pid, const QString &name, int ticks, int cpu)
    {
        m_machine.writeTask(pid, name.toUtf8(), quint64(ticks), cpu);
    }

    // A coretemp chip whose "Core i" sensor reads milliCelsius[i].
    Q_INVOKABLE void writeCoretemp(const QVariantList &milliCelsius)
    {
        QList<int> values;
        for (const QVariant &v : milliCelsius)
            values.append(v.toInt());
        m_machine.writeCoretemp(values);
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), this);
    }

private:
    KyFixtureMachine m_machine;
    QList<KyFixtureMachine::Cpu> m_cpus;
};

QUICK_TEST_MAIN_WITH_SETUP(cpumeter, FixtureSetup)

#include "tst_qml.moc"
