/*
 * Wraps a system tray icon and forwards its clicks to the owner dialog as the tray message, with
 * the mouse action as the last argument. The dialog's message handler then treats tray input like
 * its other private messages.
 */
#include "app/TrayIcon.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include "app/AppIcons.h"
#include "app/MainDlgIds.h"
#include "ui/KXDialog.h"

CTrayIcon::CTrayIcon(CKXDialog* owner) : QObject(owner), m_owner(owner), m_icon(new QSystemTrayIcon(this)) {
    m_icon->setIcon(AppIcon(139));
    m_icon->setToolTip(QStringLiteral("悦卷网下载器"));
    // Only a single click, a double click and a context request are forwarded; any other
    // activation reason is ignored.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                m_owner->SendMsg(MainDlgIds::kMsgTray, 0, qv::Msg::LButtonUp);
                break;
            case QSystemTrayIcon::DoubleClick:
                m_owner->SendMsg(MainDlgIds::kMsgTray, 0, qv::Msg::LButtonDblClk);
                break;
            case QSystemTrayIcon::Context:
                m_owner->SendMsg(MainDlgIds::kMsgTray, 0, qv::Msg::RButtonDown);
                break;
            default:
                break;
        }
    });
}

CTrayIcon::~CTrayIcon() { Remove(); }

void CTrayIcon::Add() {
    m_icon->show();
    m_added = true;
}

void CTrayIcon::Remove() {
    m_icon->hide();
    m_added = false;
}

std::string CTrayIcon::Tip() const { return m_icon->toolTip().toStdString(); }

bool CTrayIcon::IsTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }
