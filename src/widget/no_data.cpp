#include "widget/no_data.h"

#include "theme/gap.h"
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

} // namespace

QWidget *NoData::empty(QObject *)
{
    QVBoxLayout *column = nullptr;
    QWidget *host = centred(column, QStringLiteral("noDataEmpty"));
    column->addSpacing(Gap::gy4.height());
    auto *anim = new LottieView(QStringLiteral("assets/lottie/noData.json"), LottieView::Fit::contain);
    anim->setFixedSize(84, 84);
    column->addWidget(anim, 0, Qt::AlignHCenter);
    column->addSpacing(Gap::gy2.height());
    column->addWidget(caption(QStringLiteral("কোন ডেটা পাওয়া যায়নি")), 0, Qt::AlignHCenter);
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
    column->addWidget(caption(message.value_or(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন..."))), 0, Qt::AlignHCenter);
    return host;
}
