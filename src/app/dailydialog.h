#pragma once

#include "history/dailycourses.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The daily-play dialog beside the menu's grid: random order from a chosen source, and
// today's challenge with the streak of days. It only lets the player choose; the menu
// writes the course and plays it.
class DailyDialog : public QDialog
{
    Q_OBJECT

public:
    static const QString kTitle;
    // The menu's button that opens it: its text and its description.
    static const QString kButtonText;
    static const QString kDescription;

    enum class Choice { None, Random, Daily };

    // sources: those of random order, in the order listed; chosenSource and count the
    // choice last made (an unknown or empty source chooses the first). doneDays: the
    // days whose challenge was done, nothing when the history cannot be read.
    DailyDialog(const QList<History::DailyCourses::Source> &sources, const QString &chosenSource, int count,
                QDate today, const std::optional<std::vector<QDate>> &doneDays, QWidget *parent = nullptr);

    Choice choice() const { return m_choice; }
    // The random order's source and count as the dialog shows them.
    QString source() const;
    int count() const;

    // 「連続 n 日」
    static QString streakText(int days);
    // "2026年12月13日（日）"
    static QString dateText(QDate day);

private:
    void choose(Choice choice);

    Choice m_choice = Choice::None;
    QList<History::DailyCourses::Source> m_sources;
    QComboBox *m_sourceBox;
    QSpinBox *m_countBox;
};
