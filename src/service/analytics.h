#pragma once

// The thin wrapper of the analytics service. Nothing here ever fails towards its
// caller: a refused or failed event is dropped with a debug line.
#include <QString>

class IdentityService;

class Analytics
{
public:
    // The analytics service's handle (the identity service in force), taken at first use.
    static IdentityService &analytics();

    // Sends an event without parameters, its name in its final form (eventName).
    static void logEvent(const QString &name);
    // Sends "voter_slip_generated" with the single parameter "voterId".
    static void logVoterSlipGenerate(const QString &voterId);

    // The name as the service receives it: lower case, each blank and each line break
    // ("\r\n", "\n" or "\r") turned into one "_".
    static QString eventName(const QString &name);
};
