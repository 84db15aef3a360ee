#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The kana reading of a romaji guide, and how much of it the player has typed, for the
// line that shows the reading over the guide.
//
// The guide is read as the kana units of kanaunits.h: "sinbun" reads しんぶん, "kitte"
// きって (the first "t" is the っ), "kyaku" きゃく. Letters, digits, symbols and the
// sentence's ASCII words, which are no kana units, stand in the reading as they stand
// in the guide ("3paku4ka" reads 3ぱく4か). A unit counts as typed once its whole
// spelling is: after "ky" of "kyaku" nothing is typed, after "kya" きゃ is.
//
// The guide is split when it changes (a new sentence, or a respelling by the player's
// typing); the typed part of each key is then a search in the units' ends.
class GuideReading
{
public:
    // Reads guide, the romaji of sentence as it stands now. Returns whether it differs
    // from the guide read last, and so whether the reading may have changed.
    bool read(const QString &guide, const QString &sentence = {});

    const QString &guide() const { return m_guide; }
    const QString &reading() const { return m_reading; }

    // The characters of the reading that are typed when typedGuide characters of the
    // guide are: those of every unit that lies wholly within them.
    qsizetype typedLength(qsizetype typedGuide) const;

private:
    struct UnitEnd
    {
        qsizetype guide;   // where the unit ends in the guide
        qsizetype reading; // where its kana end in the reading
    };

    QString m_guide;
    QString m_sentence;
    QString m_reading;
    std::vector<UnitEnd> m_ends;
};
