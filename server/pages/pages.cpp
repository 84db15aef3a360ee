/*
 * Builds the site's UTF-8 pages: home, ranking, manual registration form, registration result and
 * message. Each page passes its content to Html::document. The ranking page receives the already
 * ranked CourseRanking list. only selects the heading and the marked tab, and which selects the
 * view whose opposite the switch link offers. The helpers above the public functions build player
 * and ranking links, course tabs, table rows and sections, and form rows.
 */
#include "pages/pages.h"

#include "pages/html.h"
#include "registration/manualform.h"
#include "pages/rank.h"
#include "pages/replaypage.h"

namespace Pages {

namespace {

using Html::escape;

QString playerLink(const QString &name)
{
    // The name is percent-encoded in the href and escaped in the visible text.
    return QStringLiteral("<a href=\"/player?name=%1\">%2</a>").arg(Html::urlEncode(name), escape(name));
}

QString rankingLink(const CourseInfo &course)
{
    // The plain course link; the overload below appends the all-results flag.
    return QStringLiteral("/ranking?course=") + course.name;
}

// The ranking page of only (nullptr: every course) among the results that which takes.
QString rankingLink(const CourseInfo *only, Ranked which)
{
    const QString all = QStringLiteral("%1=1").arg(QLatin1String(kAllResultsKey));
    // With no course, the link is /ranking, or /ranking? followed by the flag when which is All.
    if (!only)
        return which == Ranked::All ? QStringLiteral("/ranking?") + all : QStringLiteral("/ranking");
    // The separator is written as "&amp;" because the link is placed inside an href attribute. A
    // null course gives the every-course link.
    return rankingLink(*only) + (which == Ranked::All ? QStringLiteral("&amp;") + all : QString());
}

// Tabs follow the order of Courses::all(), after an "all" tab. current is compared by address, so
// it must point at an element of Courses::all() to be marked.
QString courseTabs(const CourseInfo *current, Ranked which)
{
    const auto tab = [](const QString &href, const QString &label, bool isCurrent) {
        return QStringLiteral("<a href=\"%1\"%2>%3</a>")
            .arg(href, isCurrent ? QStringLiteral(" aria-current=\"page\"") : QString(), label);
    };
    QString tabs = tab(rankingLink(nullptr, which), QStringLiteral("すべて"), current == nullptr);
    for (const CourseInfo &course : Courses::all())
        tabs += tab(rankingLink(&course, which), course.heading, current == &course);
    return QStringLiteral("<nav class=\"tabs\" aria-label=\"コース\">%1</nav>\n").arg(tabs);
}

QString rankingRow(const RankingRow &row)
{
    const Submission &s = row.best.submission;
    QStringList classes;
    // Places 1 to 3 get classes p1 to p3, which the style sheet uses to colour the place cell.
    if (row.place <= 3)
        classes.append(QStringLiteral("p%1").arg(row.place));
    QString name = playerLink(s.name);
    if (row.best.verdict == Verdict::Verified) {
        classes.append(QStringLiteral("verified"));
        name += QStringLiteral("<span class=\"verified-mark\">検証済み</span>");
        // A row the cache took in at once has no id until it reads the ranking again.
        if (row.best.id > 0)
            name += QStringLiteral("<a class=\"replay-link\" href=\"%1\">リプレイ</a>").arg(replayAddress(row.best.id));
    }
    // The class attribute is left out entirely when there are no classes.
    const QString placeClass =
        classes.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(classes.join(QLatin1Char(' ')));
    // Nine arguments fill %1 to %9 in one pass, and the literal % after %7 stays as text. name is
    // already HTML from playerLink, so it is not escaped again.
    return QStringLiteral("<tr%1><td class=\"place\">%2</td><td>%3</td><td class=\"num\">%4</td>"
                          "<td class=\"rank\">%5</td><td class=\"num\">%6</td><td class=\"num\">%7%</td>"
                          "<td class=\"wide\">%8</td><td class=\"date\">%9</td></tr>\n")
        .arg(placeClass, QString::number(row.place), name, Html::number(s.point), escape(rankOf(s)),
             Html::number(s.speed), Html::number(s.parcent), escape(s.comment), Html::dateCell(row.best.receivedAtMs));
}

QString courseSection(const CourseRanking &ranking)
{
    // ranking.course must be non-null; it is dereferenced without a check.
    const CourseInfo &course = *ranking.course;
    QString body;
    // A course with no rows gets a note instead of an empty table.
    if (ranking.rows.isEmpty()) {
        body = QStringLiteral("<p>まだ登録がありません。</p>\n");
    } else {
        QString rows;
        for (const RankingRow &row : ranking.rows)
            rows += rankingRow(row);
        body = QStringLiteral("<div class=\"scroll\"><table>\n<thead><tr><th>順位</th><th>ニックネーム</th>"
                              "<th>点数</th><th>ランク</th><th>速度<br>[打/sec]</th><th>正解率</th>"
                              "<th class=\"wide\">コメント</th><th>日付</th></tr></thead>\n<tbody>\n%1</tbody>\n"
                              "</table></div>\n")
                   .arg(rows);
    }
    return QStringLiteral("<section id=\"%1\">\n<h2>%2</h2>\n<p class=\"note\">%3</p>\n%4</section>\n")
        .arg(course.name, escape(course.heading), escape(course.description), body);
}

QString courseOptions(const QString &selected)
{
    QString options;
    for (const CourseInfo &course : Courses::all()) {
        // The option whose name equals selected is preselected; with no match, none is marked.
        options += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                       .arg(course.name, course.name == selected ? QStringLiteral(" selected") : QString(),
                            escape(course.heading));
    }
    return options;
}

QString formRow(const ManualForm::Field &field, const QHash<QString, QString> &values)
{
    using ManualForm::Kind;
    // The "f-" id ties the label to its input.
    const QString id = QStringLiteral("f-") + field.key;
    // The value is escaped once and used inside quoted value attributes.
    const QString value = escape(values.value(field.key));
    QString input;
    switch (field.kind) {
    case Kind::Course:
        // The "normal" default applies only when the key is absent; an empty value selects no
        // option.
        input = QStringLiteral("<select id=\"%1\" name=\"%2\">%3</select>")
                    .arg(id, field.key, courseOptions(values.value(field.key, QStringLiteral("normal"))));
        break;
    case Kind::Flag:
        input = QStringLiteral("<input type=\"checkbox\" id=\"%1\" name=\"%2\" value=\"1\"%3> "
                               "<label class=\"note\" for=\"%1\">コースの自己ベストを更新したとき</label>")
                    .arg(id, field.key,
                         values.value(field.key) == QLatin1String("1") ? QStringLiteral(" checked") : QString());
        break;
    case Kind::Integer:
    case Kind::Decimal:
        // Integer and Decimal fields differ only in inputmode.
        input = QStringLiteral("<input type=\"text\" id=\"%1\" name=\"%2\" value=\"%3\" inputmode=\"%4\" "
                               "maxlength=\"20\" autocomplete=\"off\" required> %5")
                    .arg(id, field.key, value,
                         field.kind == Kind::Integer ? QStringLiteral("numeric") : QStringLiteral("decimal"),
                         escape(field.unit));
        break;
    case Kind::Code:
        input = QStringLiteral("<input type=\"text\" id=\"%1\" name=\"%2\" value=\"%3\" maxlength=\"16\" "
                               "autocomplete=\"off\" autocapitalize=\"characters\" spellcheck=\"false\" required>")
                    .arg(id, field.key, value);
        break;
    case Kind::Text:
        input = QStringLiteral("<input type=\"text\" id=\"%1\" name=\"%2\" value=\"%3\" maxlength=\"100\"%4>")
                    .arg(id, field.key, value,
                         field.key == QLatin1String("Name") ? QStringLiteral(" required")
                                                            : QStringLiteral(" placeholder=\"ランキングに載せる一言\""));
        break;
    }
    return QStringLiteral("<div class=\"row\"><label class=\"field\" for=\"%1\">%2</label>%3</div>\n")
        .arg(id, escape(field.label), input);
}

} // namespace

QString home(qint64 registrations)
{
    QString rankRows;
    // Each entry is "rank|condition", split on '|' into the two cells. The order matches the
    // table's "checked from the top" heading.
    const QStringList ranks{
        QStringLiteral("SSSS|30 打/sec 以上"),
        QStringLiteral("SSS|20 打/sec 以上"),
        QStringLiteral("SS|10 打/sec 以上"),
        QStringLiteral("S|ミスなし（10 打/sec 未満）"),
        QStringLiteral("A|5 打/sec 以上"),
        QStringLiteral("B|3 打/sec 以上"),
        QStringLiteral("C|正解率 70% を超える"),
        QStringLiteral("D|正解率 30% を超える"),
        QStringLiteral("E|それ以外"),
    };
    for (const QString &rank : ranks) {
        const QStringList parts = rank.split(QLatin1Char('|'));
        rankRows += QStringLiteral("<tr><td class=\"rank\">%1</td><td>%2</td></tr>").arg(parts[0], parts[1]);
    }

    // %1 receives the rank rows and %2 the registration count, both filled in one pass.
    const QString content = QStringLiteral(
        "<h1>Sorakey へようこそ</h1>\n"
        "<section>\n<h2>Sorakey とは</h2>\n"
        "<p>Sorakey は、ローマ字入力のためのタイピング練習ゲームです。画面に出る日本語の文を、下に表示されるローマ字を"
        "見ながら打っていきます。「shi」と「si」、「chi」と「ti」、「tsu」と「tu」、「ja」「jya」「zya」のような"
        "いろいろなつづりに対応していて、打ち始めたつづりに合わせてローマ字の表示が書き換わります。</p>\n"
        "<p>コースは、ことわざの「ノーマル」、記号や数字の「スペシャル」、ことわざ第2弾の「アプライ」、PC用語の"
        "「マニア」の四つと、自分で用意した問題ファイルの「ファイル」です。</p>\n</section>\n"
        "<section>\n<h2>遊び方</h2>\n<ol>\n"
        "<li>メニューでコースを選びます。</li>\n"
        "<li>Start を押すと（Enter や Space でも）「Ready!?」、続いて「GO!!」で音楽が始まり、最初の文が出ます。</li>\n"
        "<li>ローマ字を打っていきます。打てた部分は青くなり、間違えると次の文字が赤く光ってブザーが鳴ります。</li>\n"
        "<li>最後の文まで打つと成績が出ます。Escape で途中でやめられます。</li>\n"
        "</ol>\n<p>成績は、タイプ総数・正打数・誤打数・正解率・タイプ速度・タイプタイム・コメント・点数・パスワードの"
        "9行とランクです。タイプ速度は1秒あたりに打ったキーの数（ミスも含む）、点数は"
        "（正打数 − 誤打数 × 10）× タイプ速度です。</p>\n"
        "<div class=\"scroll\"><table>\n<thead><tr><th>ランク</th><th>条件（上から順に）</th></tr></thead>\n"
        "<tbody>%1</tbody>\n</table></div>\n"
        "<p class=\"note\">SSSS・SSS・SS・A・B には、基準を超えた速度の分だけ「+」が付きます（例：SS++、SSS+7）。</p>\n"
        "</section>\n"
        "<section>\n<h2>ネットランキング</h2>\n"
        "<p>設定画面でニックネームを登録し、ネットランキングへの参加をオンにすると、コースを終えるたびに成績が"
        "このサーバに自動で送られます。自己ベストを更新したときは、ランキングに載せるコメントを入力できます。</p>\n"
        "<p><a href=\"/ranking\">ランキング</a>には、コースごとに各ニックネームの最高記録が上位100位まで載ります。"
        "ニックネームを選ぶと、その人の記録の推移をグラフと表で見られます。</p>\n"
        "<p class=\"note\">これまでの登録数：%2 件</p>\n</section>\n"
        "<section id=\"verdicts\">\n<h2>検証済み・保留・未検証</h2>\n"
        "<p>新しいゲームは、成績といっしょに打ったキーの記録（キーログ）を送ります。サーバはそのキーログでコースを"
        "もう一度たどり、打数・時間・点数・ランク・パスワードがすべて送られた成績と同じになるかを確かめます。</p>\n"
        "<ul>\n"
        "<li><strong>検証済み</strong>：キーログから成績がそのまま再現でき、キーの間隔も人が打ったものとして自然な"
        "記録です。ランキングは検証済みの記録を載せ、各行に「検証済み」の印が付きます。</li>\n"
        "<li><strong>保留</strong>：成績は再現できたものの、キーの間隔が機械のように一定、速すぎる、文が出てすぐに"
        "打ち始めているなど、人が打ったとは考えにくい記録です。ランキングには載らず、プレイヤーのページに理由と"
        "いっしょに表示されます。自動で消されることはありません。</li>\n"
        "<li><strong>未検証</strong>：キーログのない記録（古いゲームからの登録や手動登録）です。値とパスワードは"
        "確かめていますが、実際に打たれたかどうかは分かりません。ランキングの「未検証の記録も表示」で見られます。"
        "</li>\n</ul>\n<p class=\"note\">キーログで再現できない成績は登録しません。</p>\n</section>\n"
        "<section>\n<h2>パスワード（チェックコード）</h2>\n"
        "<p>成績の最後の行の8文字のパスワードは、タイプ総数・正打数・誤打数・正解率・タイプ速度・タイプタイム・点数"
        "から計算されるチェックコードです。サーバは送られてきた値からもう一度計算し、合わない成績は登録しません。</p>\n"
        "<p>サーバにつながらなくて自動登録ができなかったときや、ネットランキングをオフにしていたときは、成績画面の"
        "「手動で登録」から<a href=\"/regist\">手動登録</a>のページを開き、成績の値とパスワードを入力して登録"
        "できます。</p>\n</section>\n"
        "<p><a href=\"/ranking\">ランキングを見る</a>　<a href=\"/regist\">手動で登録する</a></p>\n")
        .arg(rankRows, QString::number(registrations));
    return Html::document(QStringLiteral("ホーム"), content, Html::Section::Home);
}

QString ranking(const QList<CourseRanking> &courses, const CourseInfo *only, Ranked which)
{
    // A selected course adds its heading after the page heading.
    QString content = QStringLiteral("<h1>ネットランキング%1</h1>\n")
                          .arg(only ? QStringLiteral("：") + escape(only->heading) : QString());
    content += courseTabs(only, which);
    content += QStringLiteral("<p class=\"note\">コースごとに、各ニックネームの最高記録を上位100位まで載せています。"
                              "ニックネームを選ぶと記録の推移が見られます。</p>\n");
    // The switch link always offers the view that which is not.
    const Ranked other = which == Ranked::Verified ? Ranked::All : Ranked::Verified;
    content += QStringLiteral("<p class=\"switch\">%1　<a href=\"%2\">%3</a>　<a href=\"/#verdicts\">検証について</a></p>\n")
                   .arg(which == Ranked::Verified ? QStringLiteral("検証済みの記録だけを載せています。")
                                                  : QStringLiteral("未検証の記録も載せています（保留の記録は載りません）。"),
                        rankingLink(only, other),
                        other == Ranked::All ? QStringLiteral("未検証の記録も表示")
                                             : QStringLiteral("検証済みの記録だけ表示"));
    // Sections appear in the order of courses as given; only does not filter them here.
    for (const CourseRanking &course : courses)
        content += courseSection(course);
    // The title is left unescaped here because Html::document escapes it.
    const QString title = only ? QStringLiteral("ランキング：") + only->heading : QStringLiteral("ランキング");
    return Html::document(title, content, Html::Section::Ranking);
}

QString registForm(const QHash<QString, QString> &values, const QString &problem)
{
    QString rows;
    // Rows follow ManualForm::fields() order. Each row is refilled from values, so a rejected form
    // shows what was typed.
    for (const ManualForm::Field &field : ManualForm::fields())
        rows += formRow(field, values);
    // The alert section appears only for a non-empty problem, and its text is escaped.
    const QString problemSection =
        problem.isEmpty() ? QString()
                          : QStringLiteral("<section class=\"ng\" role=\"alert\"><h2>登録できませんでした</h2>"
                                           "<p>%1</p></section>\n")
                                .arg(escape(problem));
    const QString content =
        QStringLiteral("<h1>手動登録</h1>\n%1<section>\n"
                       "<p>成績画面に出た値をそのまま入力してください。パスワードは成績の最後の行の8文字です。"
                       "値とパスワードが合っていれば、自動登録と同じようにランキングに載ります。</p>\n"
                       "<form method=\"post\" action=\"/regist\" accept-charset=\"utf-8\">\n%2"
                       "<button type=\"submit\">登録する</button>\n</form>\n</section>\n")
            .arg(problemSection, rows);
    return Html::document(QStringLiteral("手動登録"), content, Html::Section::Regist);
}

QString registered(const Submission &s, int place)
{
    // An unknown course falls back to its raw name for the heading. Its ranking link then leads to
    // every course.
    const CourseInfo *course = Courses::find(s.course);
    const QString heading = course ? course->heading : s.course;
    const QString content =
        QStringLiteral("<h1>登録しました</h1>\n<section class=\"ok\">\n"
                       "<p>%1 さんの記録（点数 %2）を%3コースに登録しました。</p>\n"
                       "<p>%3コースのランキングで <strong>%4 位</strong>です。</p>\n"
                       "<p><a href=\"%5\">%3のランキングを見る</a>　<a href=\"/player?name=%6\">記録の推移</a>　"
                       "<a href=\"/regist\">続けて登録する</a></p>\n</section>\n")
            .arg(escape(s.name), Html::number(s.point), escape(heading), QString::number(place),
                 rankingLink(course, Ranked::All), Html::urlEncode(s.name));
    return Html::document(QStringLiteral("登録しました"), content, Html::Section::Regist);
}

QString message(const QString &title, const QString &text)
{
    // The title is escaped for the h1 here, and escaped again by document for the <title> element.
    // Section::None leaves every header link unmarked.
    const QString content =
        QStringLiteral("<h1>%1</h1>\n<section class=\"ng\"><p>%2</p>\n<p><a href=\"/\">ホームへ</a>　"
                       "<a href=\"/ranking\">ランキングへ</a></p></section>\n")
            .arg(escape(title), escape(text));
    return Html::document(title, content, Html::Section::None);
}

} // namespace Pages
