/*
 * Builds three placeholder widgets: nothing found, still loading, and failed with a retry button.
 * Each goes through centred(), which returns a host without a parent and hands back the inner
 * column to fill; the empty and failed views share their upper part through noDataTop(). The
 * caller takes over the host, and the parts added to its layouts are deleted with it.
 */
#include "widget/no_data.h"

#include "service/load_failure.h"
#include "service/print.h"
#include "theme/gap.h"
#include "widget/action_button.h"
#include "widget/lottie_view.h"
#include "widget/material.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// A column as small as its content, centred in the widget.
QWidget *centred(QVBoxLayout *&column, const QString &name)
{
    auto *host = new QWidget;
    host->setObjectName(name);
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    // Equal stretches above and below take up the spare height, so the column keeps its own height
    // in the middle.
    outer->addStretch(1);
    column = new QVBoxLayout;
    column->setSpacing(0);
    column->setAlignment(Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);
    return host;
}

QLabel *caption(const QString &text)
{
    auto *label = Material::plainLabel(text, Material::font(12), Material::scheme().onSurfaceVariant);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("noDataText"));
    return label;
}

// The "noData" animation over `text`: the top of the empty and the failure views.
void noDataTop(QVBoxLayout *column, QLabel *text)
{
    column->addSpacing(Gap::gy4.height());
    auto *anim = new LottieView(QStringLiteral("assets/lottie/noData.json"), LottieView::Fit::contain);
    anim->setFixedSize(84, 84);
    column->addWidget(anim, 0, Qt::AlignHCenter);
    column->addSpacing(Gap::gy2.height());
    column->addWidget(text, 0, Qt::AlignHCenter);
}

} // namespace

QWidget *NoData::empty(QObject *)
{
    QVBoxLayout *column = nullptr;
    QWidget *host = centred(column, QStringLiteral("noDataEmpty"));
    noDataTop(column, caption(QStringLiteral("কোন ডেটা পাওয়া যায়নি")));
    column->addSpacing(Gap::gy6.height());
    return host;
}

QWidget *NoData::loading(QObject *, const std::optional<QString> &message)
{
    QVBoxLayout *column = nullptr;
    QWidget *host = centred(column, QStringLiteral("noDataLoading"));
    auto *anim = new LottieView(QStringLiteral("assets/lottie/loading.json"), LottieView::Fit::cover);
    anim->setFixedSize(240, 180);
    column->addWidget(anim, 0, Qt::AlignHCenter);
    // Only a missing message brings in the default; an empty string that is passed in shows as an
    // empty caption.
    column->addWidget(caption(message.value_or(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন..."))), 0, Qt::AlignHCenter);
    return host;
}

QWidget *NoData::failed(const QString &message, std::function<void()> onRetry)
{
    QVBoxLayout *column = nullptr;
    QWidget *host = centred(column, QStringLiteral("noDataFailed"));
    QLabel *text = caption(message);
    // Wide enough for a sentence on one or two lines, narrow enough for a phone-sized window.
    text->setFixedWidth(320);
    noDataTop(column, text);
    ActionButton::Options options;
    options.label = LoadFailure::retryLabel;
    options.outlined = true;
    // The callback is moved into the button's action, because it has to outlast this call. An
    // empty onRetry is allowed: the button still shows, and a tap on it does nothing.
    options.onTap = [onRetry = std::move(onRetry)] {
        if (onRetry)
            Print::guarded("Retry", onRetry);
    };
    auto *retry = new ActionButton(std::move(options));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setFixedWidth(240);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addSpacing(Gap::gy6.height());
    return host;
}
