#pragma once

#include <QDialog>

// The about screen: the version, a description and a button that opens the home page.
class AboutScreen : public QDialog
{
    Q_OBJECT

public:
    // homePage: the address the home-page button opens.
    explicit AboutScreen(const QString &homePage, QWidget *parent = nullptr);

    static const QString kCaption;
};
