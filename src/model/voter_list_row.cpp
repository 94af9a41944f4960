/*
 * Turns a voter record into the finished texts of one list row, preferring the Bangla fields and
 * putting "--" where nothing is given. The name's initial is worked out only when the voter has no
 * serial number.
 */
#include "model/voter_list_row.h"

#include "model/voter_list_texts.h"
#include "service/global_function.h"
#include "service/political_party.h"

namespace {

const QString kNone = QStringLiteral("--");

} // namespace

QString VoterListRow::initial(const VoterModel &voter)
{
    // Only an absent nameBn lets name in. An empty nameBn is still the chosen one, so nameBn ""
    // with name "Rahim" gives "--", not "R".
    const std::optional<QString> &chosen = voter.nameBn ? voter.nameBn : voter.name;
    if (!chosen || chosen->isEmpty())
        return kNone;
    // One whole character, even outside the basic plane.
    const qsizetype length = chosen->at(0).isHighSurrogate() && chosen->size() > 1 ? 2 : 1;
    return chosen->left(length).toUpper();
}

std::optional<QString> VoterListRow::partyLogoFor(const std::optional<QString> &voteFor)
{
    if (!voteFor || voteFor->isEmpty() || *voteFor == QStringLiteral("null"))
        return std::nullopt;
    const std::optional<PoliticalPartyModel> party = getPartyFromPartyFullName(voteFor);
    if (!party)
        return std::nullopt;
    return party->logo.isEmpty() ? QStringLiteral("assets/logo/logo.png") : party->logo;
}

VoterListRow VoterListRow::of(const VoterModel &voter)
{
    VoterListRow row;
    row.leading = voter.serialNo ? englishToBanglaDigit(*voter.serialNo) : initial(voter);
    // Only presence is tested here, so an empty nameBn gives an empty title, not "--".
    row.title = voter.nameBn ? *voter.nameBn : voter.name ? *voter.name : kNone;
    row.fatherLine = VoterListTexts::fatherName + QStringLiteral(": ")
                   + (voter.fatherBn ? *voter.fatherBn : voter.father ? *voter.father : kNone);
    row.dobLine = VoterListTexts::dateOfBirth + QStringLiteral(": ") + englishToBanglaDigit(voter.dob.value_or(kNone));
    row.partyLogo = partyLogoFor(voter.voteFor);
    return row;
}
