#pragma once

// What one row of the voter list says about a voter, worked out without widgets.
#include "model/voter_model.h"

#include <QString>
#include <optional>

struct VoterListRow {
    // The circle: the serial number in Bangla digits, or the name's initial.
    QString leading;
    // `nameBn`, else `name`, else "--".
    QString title;
    // "পিতার নাম: " + `fatherBn`, else `father`, else "--".
    QString fatherLine;
    // "জন্ম তারিখ: " + the date of birth (else "--") in Bangla digits.
    QString dobLine;
    // The logo asset of the party the voter is marked for, or none (the edit icon).
    std::optional<QString> partyLogo;

    static VoterListRow of(const VoterModel &voter);

    // The first letter, upper-cased, of `nameBn`, else `name`, else "--"; "--" also when
    // the chosen name is empty.
    static QString initial(const VoterModel &voter);
    // The logo of the party whose full name equals `voteFor` ignoring case
    // ("assets/logo/logo.png" for a party without one); none when `voteFor` is absent,
    // empty, "null" or names no party.
    static std::optional<QString> partyLogoFor(const std::optional<QString> &voteFor);
};
