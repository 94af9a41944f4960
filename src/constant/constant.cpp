/*
 * Reads the banner into a function-local static, so later calls share one array.
 */
#include "constant/constant.h"

#include "platform/assets.h"

const QByteArray &Constant::voterSlipFooterImage()
{
    static const QByteArray bytes = Assets::read(QStringLiteral("assets/images/voter_slip_banner.jpg"));
    return bytes;
}
