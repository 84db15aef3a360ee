/*
 * Builds the complete list of spelling-choice combinations, so a test can check each one in turn.
 */
#pragma once

#include "play/respelling.h"

#include <vector>

// Every combination of the spelling choices, each choice over all its values.
inline std::vector<SpellingChoices> everySpellingChoice()
{
    std::vector<SpellingChoices> all;
    SpellingChoices c;
    // A single SpellingChoices serves as every loop counter and push_back stores a copy of its
    // current values, so the list holds 2·2·2·2·2·2·3·3·2 = 1152 entries, with intSya changing
    // fastest.
    for (c.intZi = 0; c.intZi < 2; ++c.intZi)
        for (c.intTi = 0; c.intTi < 2; ++c.intTi)
            for (c.intTu = 0; c.intTu < 2; ++c.intTu)
                for (c.intSi = 0; c.intSi < 2; ++c.intSi)
                    for (c.intFu = 0; c.intFu < 2; ++c.intFu)
                        for (c.intLa = 0; c.intLa < 2; ++c.intLa)
                            for (c.intZya = 0; c.intZya < 3; ++c.intZya)
                                for (c.intTya = 0; c.intTya < 3; ++c.intTya)
                                    for (c.intSya = 0; c.intSya < 2; ++c.intSya)
                                        all.push_back(c);
    return all;
}
