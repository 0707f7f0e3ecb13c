/*
 * Adds a typed mail address to its combo box when it holds "@" and "." and is new.
 */
#include "desktop/forms/ListeAdresses.h"

#include <QComboBox>

namespace ListeAdresses {

void AjouterAdresseSaisie(QComboBox* combo) {
    const QString adresse = combo->currentText();
    if (adresse.isEmpty() || !adresse.contains(u'.') || !adresse.contains(u'@'))
        return;
    if (combo->findText(adresse, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    combo->addItem(adresse);
}

} // namespace ListeAdresses
