/*
 * Builds the masked, self-focusing number field for the PIN and makes it the parent of the given
 * controller, which must not be null, is deleted along with the field and must not be used after
 * that.
 */
#include "view/more/pin_field.h"

#include "provider/provider_more_option.h"
#include "theme/padding.h"
#include "widget/theme_text_field.h"

QWidget *makePinField(TextController *controller)
{
    ThemeTextFieldArgs args;
    args.label = ProviderMoreOption::pinLabel;
    args.controller = controller;
    args.hideLabel = true;
    args.autofocus = true;
    args.obscureText = true;
    args.keyboardType = KeyboardType::number;
    args.maxLength = ProviderMoreOption::pinMaxLength;
    args.padding = ThemePadding::pt2;
    auto *field = new ThemeTextField(args);
    field->setObjectName(QStringLiteral("pinField"));
    controller->setParent(field);
    return field;
}
