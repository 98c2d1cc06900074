#pragma once

class QLocale;
class QTranslator;

// Makes Qt's own texts (the file dialogs' buttons and columns, the message
// box's buttons) speak the given language, when Qt has them in it. Returns
// the translator, owned by the application, or nullptr when there is none.
QTranslator* InstallQtTranslations(const QLocale& locale);
