#pragma once
#include "common/globals.h"
#include <QDialog>
class SettingsDialog : public QDialog
{
public:
    explicit SettingsDialog(Globals &g, QWidget *parent = nullptr);
};
