/*
 * Gives the skip and arrow icons from the desktop theme or Qt's own PNG resources, read through
 * lirePng; any other icon comes from the widget's style. Each table entry maps one icon to its
 * theme name, its resource file stem and the sizes to read.
 */
#include "desktop/forms/IconeStandard.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QWidget>
#include <initializer_list>

QPixmap lirePng(const QString& chemin) {
    QImageReader lecteur(chemin, "png");
    lecteur.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(lecteur.read());
}

QIcon iconeStandard(const QWidget* widget, QStyle::StandardPixmap icone) {
    struct Fichiers {
        QStyle::StandardPixmap icone;
        const char* theme;
        const char* fichier;
        std::initializer_list<int> tailles;
    };
    // As QCommonStyle names them.
    static const Fichiers fichiers[] = {
        {QStyle::SP_MediaSkipBackward, "media-skip-backward", "media-skip-backward", {16, 32}},
        {QStyle::SP_MediaSkipForward, "media-skip-forward", "media-skip-forward", {16, 32}},
        {QStyle::SP_ArrowUp, "go-up", "up", {16, 32, 128}},
        {QStyle::SP_ArrowDown, "go-down", "down", {16, 32, 128}},
    };
    for (const Fichiers& f : fichiers) {
        if (f.icone != icone)
            continue;
        // The theme is tried only when the application follows desktop settings and a theme is
        // set; a null theme icon falls through to the files.
        if (QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty()) {
            const QIcon theme = QIcon::fromTheme(QString::fromLatin1(f.theme));
            if (!theme.isNull())
                return theme;
        }
        QIcon resultat;
        // Each size that reads becomes one pixmap of the icon, e.g. up-16, up-32 and up-128 for
        // SP_ArrowUp; a size that fails is skipped.
        for (const int taille : f.tailles) {
            const QPixmap image =
                lirePng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                            .arg(QString::fromLatin1(f.fichier))
                            .arg(taille));
            if (!image.isNull())
                resultat.addPixmap(image);
        }
        if (!resultat.isNull())
            return resultat;
        // No entry repeats an icon, so once one matched without any readable file the search stops
        // and the style decides.
        break;
    }
    // Also reached for icons outside the table; `widget` is dereferenced here, so it must not be
    // null.
    return widget->style()->standardIcon(icone);
}
