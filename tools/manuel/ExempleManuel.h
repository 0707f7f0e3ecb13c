#pragma once

#include <QString>

class Connexion;

// The data the manual's pictures show: a few dozen employees, articles and withdrawals, machines of each
// kind, and the company of a customer whose menu has the job-code list, so that every button of the menu
// may be shown; the company has a password, asked at start. The first day's chapter follows a few records
// from window to window: the helmets' family, the supplier ALTIPRO, the helmet 100001 with its picture, the
// workshop's profile that allows it, and André Gaillard, of the first site's workshop, who has that profile.
namespace ExempleManuel {

// Fills a newly made main database. False, with the reason, when a statement fails.
bool remplir(Connexion& c, const QString& langue, QString* erreur);

} // namespace ExempleManuel
