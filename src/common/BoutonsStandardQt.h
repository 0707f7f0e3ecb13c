#pragma once

#include <QString>
#include <QTranslator>

// The standard buttons of Qt's dialogs (OK, Yes, No, Cancel ... of the message boxes, the file and print
// dialogs) in the interface language where Qt's own translation lacks them (Qt ships none for Slovak, and
// a machine may lack Qt's translations altogether). Installed behind Qt's translation, it is asked only
// for the texts Qt's own leaves untranslated; it answers the button texts of Qt's themes from section
// "BoutonsStandard" of the language file of its language in the program folder, in French when that file
// lacks the key. Every other text is left to Qt.
class BoutonsStandardQt : public QTranslator {
    Q_OBJECT
public:
    explicit BoutonsStandardQt(QObject* parent = nullptr);

    // A language code ("FR", "NL", "PL", "SK", "DE"; any other reads "french.lng").
    void setLangue(const QString& langue) { m_langue = langue; }
    const QString& langue() const { return m_langue; }

    QString translate(const char* contexte, const char* source, const char* desambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    QString m_langue;
};
