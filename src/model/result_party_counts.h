#pragma once

// The 47 party counts that every result record carries, in the records' own order
// (GOP stands 12th here, after KM; the party table lists it 23rd).
// X(field, initial, second key or nullptr): the field's name is also its JSON key.
#include <QStringView>

#include <array>
#include <cstddef>

#define VELMORA_RESULT_PARTY_COUNTS(X) \
    X(tkv, "TKV", nullptr)             \
    X(bnp, "BNP", nullptr)             \
    X(ncp, "NCP", nullptr)             \
    X(iab, "IAB", nullptr)             \
    X(abp, "ABP", nullptr)             \
    X(ldp, "LDP", nullptr)             \
    X(jagpa, "JAGPA", nullptr)         \
    X(bnip, "BNIP", nullptr)           \
    X(bka, "BKA", nullptr)             \
    X(bkm, "BKM", nullptr)             \
    X(km, "KM", nullptr)               \
    X(gop, "GOP", nullptr)             \
    X(bdp, "BDP", nullptr)             \
    X(bjp, "BJP", nullptr)             \
    X(bwp, "BWP", nullptr)             \
    X(gf, "GF", nullptr)               \
    X(bsd, "BSD", nullptr)             \
    X(cpb, "CPB", nullptr)             \
    X(ksjl, "KSJL", nullptr)           \
    X(bnm, "BNM", nullptr)             \
    X(zp, "ZP", nullptr)               \
    X(jasod, "JASOD", nullptr)         \
    X(jp, "JP", nullptr)               \
    X(indp1, "INDP1", nullptr)         \
    X(indp2, "INDP2", nullptr)         \
    X(indp3, "INDP3", nullptr)         \
    X(indp4, "INDP4", nullptr)         \
    X(indp5, "INDP5", nullptr)         \
    X(npp, "NPP", nullptr)             \
    X(bsp, "BSP", nullptr)             \
    X(muktijot, "MUKTIJOT", nullptr)   \
    X(gsa, "GSA", nullptr)             \
    X(ajd, "AJD", nullptr)             \
    X(jpJp, "JP-JP", "jp_jp")          \
    X(blp, "BLP", nullptr)             \
    X(brp, "BRP", nullptr)             \
    X(bnf, "BNF", nullptr)             \
    X(ndm, "NDM", nullptr)             \
    X(bmjp, "BMJP", nullptr)           \
    X(bwpR, "BWP-R", "bwp_r")          \
    X(gf2, "GF2", nullptr)             \
    X(bjpB, "BJP-B", "bjp_b")          \
    X(ioj, "IOJ", nullptr)             \
    X(bmlB, "BML-B", "bml_b")          \
    X(bkp, "BKP", nullptr)             \
    X(nap, "NAP", nullptr)             \
    X(gp, "GP", nullptr)

// One party count: its JSON key (the field's name), the snake-case second key that
// only the sheet-row reader looks up, and the party's initial in the party table.
struct ResultPartyCount {
    const char *key;
    const char *secondKey;
    const char *initial;
};

inline constexpr std::size_t kResultPartyCountTotal = 47;

inline constexpr std::array<ResultPartyCount, kResultPartyCountTotal> resultPartyCounts = {{
#define VELMORA_X(field, initial, second) {#field, second, initial},
    VELMORA_RESULT_PARTY_COUNTS(VELMORA_X)
#undef VELMORA_X
}};

// Position (0..46) of the count that belongs to the party `initial` (exact match), or -1.
int resultPartyCountPosition(QStringView initial);
