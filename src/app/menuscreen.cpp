#include "menuscreen.h"

#include "aboutscreen.h"
#include "dailydialog.h"
#include "common/version.h"
#include "common/waittime.h"
#include "history/statisticssources.h"
#include "integrity/filecheck.h"
#include "picturebutton.h"
#include "play/questionfile.h"
#include "results/rankingrequest.h"
#include "platform/audio.h"
#include "platform/download.h"
#include "platform/fonts.h"
#include "platform/openurl.h"
#include "platform/twips.h"
#include "settings/settings.h"
#include "settings/settingsdialog.h"
#include "splashscreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QSvgWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

const QString MenuScreen::kWelcome =
    QStringLiteral("Sorakeyにようこそ！\r\nネットランキング用のニックネームを登録してください");
// Every file: the player's question files need not carry any particular extension.
const QString MenuScreen::kFileFilter = QStringLiteral("すべてのファイル (*)");
const QString MenuScreen::kTextFileFilter = QStringLiteral("テキストファイル (*.txt)");

struct MenuScreen::MenuButton
{
    const char *name;
    const char *picture;
    const char *label;
    QColor background;
    QStringView description;
    int row;
    int column;
    std::function<void()> action;
};

namespace {

const QString kTitle = QStringLiteral("Sorakey");
const QString kSettingsFileName = QStringLiteral("setting.ini");

constexpr int kButtonWidth = 2295;
constexpr int kButtonHeight = 855;
constexpr std::array kColumnLeft{240, 2640, 5040};
constexpr std::array kRowTop{1800, 2760, 3720};
// The statistics button: small, at the right end of the strip under the info line's text.
constexpr int kStatisticsLeft = 6240, kStatisticsTop = 5010, kStatisticsWidth = 1095, kStatisticsHeight = 300;
// The daily-play button of the same kind, left of it.
constexpr int kDailyLeft = kStatisticsLeft - 105 - kStatisticsWidth;

QFont gothic(double pointSize)
{
    QFont font(Fonts::kProportionalGothic);
    font.setPointSizeF(pointSize);
    return font;
}

// A picture that answers a click.
class ClickablePicture : public QSvgWidget
{
public:
    ClickablePicture(const QString &file, std::function<void()> onClick, QWidget *parent)
        : QSvgWidget(file, parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// The small text buttons under the info line, painted here rather than by the style:
// a style's button keeps pictures of its bevels, and the menu starts without them.
class TextButton : public QAbstractButton
{
public:
    TextButton(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal pen = hasFocus() ? 2.0 : 1.0;
        const QRectF area = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        const QColor face = isDown() ? QColor(225, 225, 225) : underMouse() ? QColor(255, 255, 255) : QColor(245, 245, 245);
        painter.setBrush(face);
        painter.setPen(QPen(hasFocus() ? QColor(255, 120, 0) : QColor(120, 120, 120), pen));
        painter.drawRoundedRect(area, 3, 3);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter presses it, as Space does, like the menu's other buttons.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            animateClick();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

MenuScreen::MenuScreen(Globals &g, const GameFiles &files, Audio &audio, PlayScreen::Services playServices,
                       QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_g(g)
    , m_files(files)
    , m_audio(audio)
    , m_playServices(std::move(playServices))
{
    setObjectName(QStringLiteral("Menu"));
    setWindowTitle(QStringLiteral("Sorakey Menu"));
    setFixedSize(Twips::toPixels(7545, this), Twips::toPixels(5340, this));
    setFont(gothic(9));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(128, 255, 128));
    setPalette(background);
    setAutoFillBackground(true);

    m_logo = new ClickablePicture(QStringLiteral(":/artwork/logo.svg"), [this] { showAbout(); }, this);
    m_logo->setObjectName(QStringLiteral("Image1"));
    m_logo->setGeometry(Twips::rect(120, 120, 7185, 885, this));

    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("Label1"));
    m_versionLabel->setGeometry(Twips::rect(240, 1080, 1695, 615, this));
    m_versionLabel->setFont(gothic(12));
    m_versionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *credit = new QSvgWidget(QStringLiteral(":/artwork/credit.svg"), this);
    credit->setObjectName(QStringLiteral("Image2"));
    credit->setGeometry(Twips::rect(4920, 1200, 2280, 345, this));

    m_infoLabel = new QLabel(this);
    m_infoLabel->setObjectName(QStringLiteral("InfoLbl"));
    m_infoLabel->setGeometry(Twips::rect(240, 4680, 7095, 615, this));
    m_infoLabel->setFont(gothic(12));
    m_infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_infoLabel->setWordWrap(true);

    // Made after the info line, so that it stands over the empty end of that label.
    m_statisticsButton = new TextButton(QStringLiteral("記録"), this);
    m_statisticsButton->setObjectName(QStringLiteral("StatsBtn"));
    m_statisticsButton->setGeometry(
        Twips::rect(kStatisticsLeft, kStatisticsTop, kStatisticsWidth, kStatisticsHeight, this));
    m_statisticsButton->setToolTip(StatisticsWindow::kDescription);
    m_statisticsButton->installEventFilter(this);
    connect(m_statisticsButton, &QAbstractButton::clicked, this, &MenuScreen::showStatistics);

    m_dailyButton = new TextButton(DailyDialog::kButtonText, this);
    m_dailyButton->setObjectName(QStringLiteral("DailyBtn"));
    m_dailyButton->setGeometry(Twips::rect(kDailyLeft, kStatisticsTop, kStatisticsWidth, kStatisticsHeight, this));
    m_dailyButton->setToolTip(DailyDialog::kDescription);
    m_dailyButton->installEventFilter(this);
    connect(m_dailyButton, &QAbstractButton::clicked, this, &MenuScreen::showDailyPlay);

    const auto course = [this](const char *name) {
        return [this, name] { playBuiltInCourse(QString::fromLatin1(name)); };
    };
    // In tab order, which is also reading order, row by row.
    const MenuButton buttons[] = {
        {"NormalBtn", "normal", "NORMAL", QColor(255, 224, 192), u"ことわざなど誰でも楽しめる標準的な内容です", 0, 0,
         course("normal")},
        {"SpecialBtn", "special", "SPECIAL", QColor(192, 255, 255), u"記号や数字も使った特殊なもの", 0, 1,
         course("special")},
        {"ApplyBtn", "apply", "APPLY", QColor(255, 192, 255), u"ことわざ第2弾。比較的簡単かも", 0, 2,
         course("apply")},
        {"ManiaBtn", "mania", "MANIA", QColor(255, 255, 192),
         u"PC関連の用語、ShiftとSpaceを使わないとクリアできない", 1, 0, course("mania")},
        {"FileBtn", "file", "FILE", QColor(192, 255, 192), u"自分の用意した問題ファイルでタイピング練習", 1, 1,
         [this] { playOwnFile(); }},
        {"AboutBtn", "about", "ABOUT", QColor(224, 224, 224), u"プログラムに関する情報", 1, 2, [this] { showAbout(); }},
        {"RankingBtn", "ranking", "RANKING", QColor(255, 255, 255), u"ネットランキングにGO！", 2, 0,
         [this] { OpenURL(Settings::rankingPageUrl(m_g)); }},
        {"SettingBtn", "setting", "SETTING", QColor(192, 192, 255), u"各種キー＆ネットランキング設定", 2, 1,
         [this] { showSettings(); }},
        {"ExitBtn", "exit", "EXIT", QColor(255, 192, 192), u"Sorakeyを終了", 2, 2,
         [this] {
             close();
             QCoreApplication::quit();
         }},
    };
    QWidget *previous = nullptr;
    for (const MenuButton &entry : buttons) {
        PictureButton *button = addButton(entry);
        if (!m_normalButton)
            m_normalButton = button;
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, m_statisticsButton);
    setTabOrder(m_statisticsButton, m_dailyButton);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MenuScreen::~MenuScreen() = default;

PictureButton *MenuScreen::addButton(const MenuButton &entry)
{
    const QString description = entry.description.toString();
    auto *button = new PictureButton(QStringLiteral(":/artwork/button-%1.svg").arg(QLatin1String(entry.picture)),
                                     QLatin1String(entry.label), entry.background, this);
    button->setObjectName(QLatin1String(entry.name));
    button->setGeometry(Twips::rect(kColumnLeft[entry.column], kRowTop[entry.row], kButtonWidth, kButtonHeight, this));
    button->setToolTip(description);
    button->setAccessibleName(QLatin1String(entry.label));
    button->setAccessibleDescription(description);
    button->installEventFilter(this);
    m_grid[std::size_t(entry.row)][std::size_t(entry.column)] = button;
    connect(button, &PictureButton::focusReceived, this, [this, description] { m_infoLabel->setText(description); });
    connect(button, &QAbstractButton::clicked, this, entry.action);
    return button;
}

void MenuScreen::startUp(const QString &notice)
{
    m_g.strIniPath = m_files.settings();

    QPointer<SplashScreen> splash = new SplashScreen;
    splash->show();
    splash->activateWindow();
    WaitTime(100);
    m_audio.openMusic(m_files.music());
    // Deleted here, whether the player has closed it already or not. Its own deletion
    // on close is posted from inside the close event, before the program's event loop
    // runs, and Qt 6.4 would hold that back for as long as the loop runs: the window,
    // its pictures and its backing store would stay for the whole game.
    delete splash;

    if (!notice.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, kTitle, notice, QMessageBox::Ok);
        box.exec();
    }

    // The settings are read once here, and the rest of the game reads the globals. The
    // settings dialog is made only when it is shown.
    if (isFirstRun()) {
        QMessageBox welcome(QMessageBox::NoIcon, kTitle, kWelcome, QMessageBox::Ok);
        welcome.exec();
        Settings::load(m_g);
        SettingsDialog dialog(m_g);
        dialog.exec();
    } else {
        Settings::load(m_g);
        m_settingsAsReadAtStartUp = true;
    }

    m_versionLabel->setText(Version::menuText());
}

bool MenuScreen::isFirstRun() const
{
    // The file must be there under exactly its own name: "Setting.ini" does not count.
    const QFileInfo file(m_g.strIniPath);
    return !(file.isFile() && QDir(file.absolutePath()).entryList(QDir::Files).contains(kSettingsFileName));
}

void MenuScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_normalButton->setFocus(Qt::OtherFocusReason);
        m_infoLabel->setText(m_normalButton->toolTip());
    }
}

void MenuScreen::playBuiltInCourse(const QString &course)
{
    // The course is chosen even when its file is refused.
    m_g.strCourse = course;
    if (builtInFilePasses())
        play();
}

bool MenuScreen::builtInFilePasses()
{
    const FileCheckResult check = FileCheck(m_files, m_g.strCourse);
    if (!check.passed) {
        QMessageBox warning(QMessageBox::Critical, check.caption, check.text, QMessageBox::Ok, this);
        warning.exec();
    }
    return check.passed;
}

void MenuScreen::playOwnFile()
{
    QFileDialog dialog(this);
    dialog.setNameFilters({kFileFilter, kTextFileFilter});
    dialog.selectNameFilter(kFileFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The folder of the last file chosen here; before any, the practice library shipped
    // with the game, so that a new player finds question files at once. The files the
    // game writes itself (daily challenge, random order, practice course) are not the
    // player's choice and do not count.
    if (!m_chosenFile.isEmpty())
        dialog.setDirectory(QFileInfo(m_chosenFile).absolutePath());
    else if (QFileInfo(m_files.practiceLibrary()).isDir())
        dialog.setDirectory(m_files.practiceLibrary());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_chosenFile = dialog.selectedFiles().constFirst();
    playFile(m_chosenFile);
}

void MenuScreen::playFile(const QString &path)
{
    m_g.strFilePath = path;
    m_g.strCourse = QStringLiteral("file");
    if (ownFilePasses())
        play();
}

bool MenuScreen::ownFilePasses()
{
    // A file that would not start is told of now, not a second after Start; the course
    // still reads the file when it starts, and judges it again then.
    const LoadResult check = checkQuestionFile(m_g.strFilePath);
    if (!check.ok()) {
        QMessageBox box(QMessageBox::NoIcon, kTitle, check.message, QMessageBox::Ok, this);
        box.exec();
    }
    return check.ok();
}

bool MenuScreen::play()
{
    // 「もう一度」 on the result screen plays the same course again on a fresh play
    // screen, which starts its count-down at once. Its file is checked again as the
    // menu's button checks it: it may have changed meanwhile.
    bool finished = false;
    for (bool again = false;; again = true) {
        PlayScreen screen(m_g, m_files, m_audio, this, m_playServices);
        if (m_rival)
            screen.raceAgainst(*m_rival);
        if (!m_playGeometry.isEmpty())
            screen.restoreGeometry(m_playGeometry);
        if (again)
            QTimer::singleShot(0, &screen, &PlayScreen::startAtOnce);
        screen.exec();
        m_playGeometry = screen.saveGeometry();
        finished = finished || screen.course().stage() == CourseRun::Stage::Finished;
        if (!screen.retryRequested())
            break;
        if (!(m_g.strCourse == QLatin1String("file") ? ownFilePasses() : builtInFilePasses()))
            return finished;
    }
    // The practice course asked for from the result screen's statistics window.
    if (!m_g.practiceCourseRequested.isEmpty())
        playFile(std::exchange(m_g.practiceCourseRequested, QString()));
    return finished;
}

void MenuScreen::showStatistics()
{
    StatisticsWindow::Sources sources =
        m_statisticsSources.load ? m_statisticsSources : StatisticsSources::forGame(m_files);
    if (!sources.fetchReplay) {
        // The ranking server that the game reports to keeps the runs of its entries.
        sources.fetchReplay = [this](qint64 id) -> std::optional<QByteArray> {
            const QString address = Settings::rankingServer(m_g) + QStringLiteral("/api/v2/replay?id=%1").arg(id);
            const Download::Answer answer = Download::get(RankingRequest::transportForm(address));
            if (answer.status != 200)
                return std::nullopt;
            return answer.body;
        };
    }
    StatisticsWindow window(std::move(sources), this);
    if (window.exec() != QDialog::Accepted)
        return;
    if (const std::optional<StatisticsWindow::GhostRace> &race = window.ghostRace()) {
        m_rival = race->ghost;
        playBuiltInCourse(race->course);
        m_rival.reset();
        return;
    }
    if (window.practiceCourse().isEmpty())
        return;
    // The practice course is a question file of the player's: it plays as FILE does.
    playFile(window.practiceCourse());
}

void MenuScreen::showDailyPlay()
{
    const History::DailyCourses courses(m_files);
    const QDate today = m_today ? m_today() : QDate::currentDate();
    // Read when the dialog opens, so that a challenge done since shows at once.
    const std::optional<std::vector<QDate>> doneDays = courses.doneDays();
    DailyDialog dialog(courses.sources(), m_g.randomSource, m_g.randomCount, today, doneDays, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.choice() == DailyDialog::Choice::Daily) {
        playDailyChallenge(courses, today);
    } else if (dialog.choice() == DailyDialog::Choice::Random) {
        // The choice is kept for the next time, whether the course starts or not.
        m_g.randomSource = dialog.source();
        m_g.randomCount = qint16(dialog.count());
        Settings::saveRandomOrder(m_g);
        playRandomOrder(courses, dialog.source(), dialog.count());
    }
}

void MenuScreen::playRandomOrder(const History::DailyCourses &courses, const QString &sourceId, int count)
{
    const std::optional<History::DailyCourses::Source> source = courses.source(sourceId);
    if (!source)
        return;
    // A built-in course is drawn from only when its file is the one shipped, as its
    // button plays it only then.
    if (source->builtIn) {
        const FileCheckResult check = FileCheck(m_files, source->id);
        if (!check.passed) {
            QMessageBox warning(QMessageBox::Critical, check.caption, check.text, QMessageBox::Ok, this);
            warning.exec();
            return;
        }
    }
    const History::DailyCourses::Made made =
        courses.makeRandom(*source, count, QRandomGenerator::global()->generate64());
    if (made.path.isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, kTitle, made.error, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    playFile(made.path);
}

void MenuScreen::playDailyChallenge(const History::DailyCourses &courses, QDate day)
{
    const History::DailyCourses::Made made = courses.makeDaily(day);
    if (made.path.isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, kTitle, made.error, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    m_g.strFilePath = made.path;
    m_g.strCourse = QStringLiteral("file");
    if (!ownFilePasses())
        return;
    // The day of the challenge counts, even when the run ends after midnight.
    if (play())
        courses.markDailyDone(day);
}

void MenuScreen::showSettings()
{
    // The first showing after start-up shows the settings read then; every later one
    // reads the file again, so that the dialog shows what the file holds.
    if (!m_settingsAsReadAtStartUp)
        Settings::load(m_g);
    m_settingsAsReadAtStartUp = false;
    SettingsDialog dialog(m_g, this);
    dialog.exec();
}

void MenuScreen::showAbout()
{
    AboutScreen about(Settings::homePageUrl(m_g), this);
    about.exec();
}

bool MenuScreen::moveFocusInGrid(QWidget *from, int key)
{
    for (std::size_t row = 0; row < m_grid.size(); ++row) {
        for (std::size_t column = 0; column < m_grid[row].size(); ++column) {
            if (m_grid[row][column] != from)
                continue;
            // At the edge of the grid the focus stays where it is.
            std::size_t toRow = row;
            std::size_t toColumn = column;
            switch (key) {
            case Qt::Key_Up: toRow = row > 0 ? row - 1 : row; break;
            case Qt::Key_Down: toRow = std::min(row + 1, m_grid.size() - 1); break;
            case Qt::Key_Left: toColumn = column > 0 ? column - 1 : column; break;
            case Qt::Key_Right: toColumn = std::min(column + 1, m_grid[row].size() - 1); break;
            default: return false;
            }
            m_grid[toRow][toColumn]->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

bool MenuScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_statisticsButton || watched == m_dailyButton) {
        const bool statistics = watched == m_statisticsButton;
        if (event->type() == QEvent::FocusIn)
            m_infoLabel->setText(statistics ? StatisticsWindow::kDescription : DailyDialog::kDescription);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                close();
                return true;
            }
            // The two stand side by side under the grid's last button: up leads back
            // there, left and right go from one to the other, and the other arrows go
            // nowhere.
            if (key == Qt::Key_Up) {
                m_grid[2][2]->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key == Qt::Key_Left && statistics) {
                m_dailyButton->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key == Qt::Key_Right && !statistics) {
                m_statisticsButton->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right)
                return true;
        }
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<PictureButton *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape on any focused button closes the menu, and with it the game.
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // The arrow keys move through the buttons as they stand on the screen; Tab keeps
        // to reading order.
        if (moveFocusInGrid(static_cast<QWidget *>(watched), key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MenuScreen::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        m_audio.closeMusic();
    }
    event->accept();
}
