#pragma once

class QCoreApplication;

// Every text is Simplified Chinese whatever the system's locale, Qt's own included (the
// file choosers' buttons, the web engine's form controls). Call UseChineseLocale before
// the application object exists (the web engine reads the locale once), and
// LoadQtTranslations right after.
void UseChineseLocale();
void LoadQtTranslations(QCoreApplication& app);
