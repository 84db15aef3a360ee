#include "settingsdialog.h"
#include "settings.h"
SettingsDialog::SettingsDialog(Globals &g, QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("SettingFrm")); Settings::load(g); }
