#pragma once

#include <QString>

// What the composer sends of the text written.
namespace ComposerRules {

// The text without its leading and trailing blank lines (lines of nothing but spaces and
// tabs); the lines between, and the indentation of the first kept line, stay as written.
// Empty when the text holds nothing but white space.
QString sendableText(const QString &text);

} // namespace ComposerRules
