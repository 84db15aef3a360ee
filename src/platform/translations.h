#pragma once

class QCoreApplication;

// The standard dialogs (message boxes, the input box, the file dialog) speak Japanese:
// their buttons and labels come from Qt's own Japanese translations.
namespace Translations {

// Installs Qt's Japanese translations into app. Returns whether they were found.
bool installJapanese(QCoreApplication &app);

} // namespace Translations
