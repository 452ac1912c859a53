// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Qt Designer plugin: the meter panel, its graph cell and the fleet
// meter in the widget box, in one group named for the library.
#ifndef KYDESIGNERPLUGIN_P_H
#define KYDESIGNERPLUGIN_P_H

#include <QList>
#include <QObject>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// One widget class as Designer sees it. The texts are fixed at construction;
// create makes the widget for a form; setUp, where there is one, prepares
// Designer for the class once, when Designer first initialises the entry.
class KyWidgetDesignerEntry : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    using Factory = QWidget *(*)(QWidget *parent);
    using SetUp = void (*)(QDesignerFormEditorInterface *core);

    KyWidgetDesignerEntry(const QString &className, const QString &objectName, const QString &includeFile,
                          const QString &toolTip, const QString &iconFile, Factory create, SetUp setUp,
                          QObject *parent);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget *createWidget(QWidget *parent) override;
    QString domXml() const override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *core) override;

private:
    QString m_className;
    QString m_objectName;
    QString m_includeFile;
    QString m_toolTip;
    QString m_iconFile;
    Factory m_create;
    SetUp m_setUp;
    bool m_initialized = false;
};

class KyCpuUsageDesignerPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit KyCpuUsageDesignerPlugin(QObject *parent = nullptr);

    QList<QDesignerCustomWidgetInterface *> customWidgets() const override;

private:
    QList<QDesignerCustomWidgetInterface *> m_widgets;
};

#endif // KYDESIGNERPLUGIN_P_H
