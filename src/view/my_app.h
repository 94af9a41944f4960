#pragma once

// The root of the screen tree: the seven state objects registered at the root, the
// screens start-up leads to, and the application window opening on a new Splash.
#include <memory>

class AppWindow;

class MyApp
{
public:
    // Registers the state objects (in their fixed order), installs the start-up screens
    // and returns the window with the splash as its only screen (not yet shown).
    static std::unique_ptr<AppWindow> build();

    // Tells ProviderSplash which screens follow the splash (Home, SignIn, UpdatePage, and
    // the Splash that sign-in and sign-out restart on), and installs the menu pages.
    static void installStartScreens();
    // The pages of the main menu and the more-options screen of the app bar.
    static void installMenuPages();
    // What the more-options screen opens: profile, voter-data status, offline data, the
    // PIN field of the enrolment dialogs and the two enrolment forms.
    static void installAccountScreens();
};
