#include "view/my_app.h"

#include "provider/provider_splash.h"
#include "service/start_up.h"
#include "view/app_window.h"
#include "view/home.h"
#include "view/onboarding/splash.h"
#include "view/onboarding/update_page.h"
#include "view/sign_in.h"

std::unique_ptr<AppWindow> MyApp::build()
{
    StartUp::registerProviders();
    installStartScreens();
    return std::make_unique<AppWindow>(new Splash);
}

void MyApp::installStartScreens()
{
    ProviderSplash::setScreens({
        .home = [] { return static_cast<QObject *>(new Home); },
        .signIn = [] { return static_cast<QObject *>(new SignIn); },
        .updatePage = [] { return static_cast<QObject *>(new UpdatePage); },
    });
}
