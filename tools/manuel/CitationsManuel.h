#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The captions and messages a chapter quotes between « and » are the program's own: each must be a text
// of the program's sources or of the language's file, so that a caption changed in the program cannot
// leave the manual behind. A quote with "…" stands for a message made of pieces around a name or a
// number; a quote with no blank that holds ".", "/", "\" or ":" is a file, a folder or an address, and
// one with no letter a value: neither is a caption.
namespace CitationsManuel {

// The texts a language may show: every string literal under `sources` (*.cpp, *.h; adjacent literals
// joined, a link's tags left out), the values of the language file `fichierLangue`, and the answers of
// the dialogs (Qt's own buttons) in `langue`.
QSet<QString> textesConnus(const QString& sources, const QString& fichierLangue, const QString& langue);

// The quotes of `markdown` (outside code) that are captions none of `connus` holds, in order, each once.
QStringList absentes(const QString& markdown, const QSet<QString>& connus);

} // namespace CitationsManuel
