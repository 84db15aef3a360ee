#pragma once

#include "common/globals.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// The result screen: the result text and the rank of the finished course. Half a
// second after it opens it keeps the personal best, asks for a ranking comment after a
// new best, registers the result with the ranking server and then enables OK.
class Result : public QDialog
{
    Q_OBJECT

public:
    Result(Globals &g, const QString &programFolder, QWidget *parent = nullptr);

    // The registration messages of the status label.
    static const QString kRegistering;
    static const QString kRegistered;
    static const QString kRegistrationFailed;

    // The window's close box and Escape close it like OK, once OK is enabled.
    void reject() override;

private:
    void runSequence();
    void registerResult(bool newPersonalBest);
    QString askForComment();

    Globals &m_g;
    QString m_programFolder;

    QLabel *m_label1;
    QLabel *m_rankLbl;
    QLabel *m_label2;
    QLabel *m_image1;
    QPushButton *m_registBtn;
    QPushButton *m_okBtn;
    QTimer *m_timer1;
};
