#pragma once

#include "common/globals.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The key input settings: the romaji spelling of nine kana groups, the respelling of
// the guide and the net ranking on or off, and the net-ranking nickname.
//
// The dialog shows the settings globals in its controls; it reads no file itself (the
// caller runs Settings::load first, as the menu does at start-up). OK copies the controls to the globals and writes them to the file; cancel, Escape and
// the close box leave both as they were. A nickname that the file cannot give back is
// refused with a message that names its characters, and the dialog stays open; one with
// characters that the file gives back as look-alikes is saved with those, and the player
// is told. Under the spelling choices, the ranking server's address: empty for the
// default, otherwise an http:// or https:// address, or it is refused the same way; and
// under that the switch that lets the game accept every spelling an input method does,
// the status strip's switch and the kana line's.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(Globals &g, QWidget *parent = nullptr);
    ~SettingsDialog() override;

private:
    // One group of option buttons and the spelling choice it edits.
    struct SpellingChoice
    {
        QButtonGroup *options;
        qint16 Globals::*setting;
    };

    void createNetRankingFrame();
    void createSpellingFrames();
    void createRankingServerField();
    void createImeSpellingsCheck();
    bool refuseBadRankingServer();
    void showSettings();
    void takeSettings();
    void okClicked();

    Globals &m_g;
    std::vector<SpellingChoice> m_spellingChoices;
    QCheckBox *m_netRankingCheck = nullptr;
    QLineEdit *m_userNameEdit = nullptr;
    QCheckBox *m_inputViewCheck = nullptr;
    QLineEdit *m_rankingServerEdit = nullptr;
    QCheckBox *m_imeSpellingsCheck = nullptr;
    QCheckBox *m_playInfoCheck = nullptr;
    QCheckBox *m_kanaLineCheck = nullptr;
    QCheckBox *m_ghostCheck = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
