#pragma once

#include <QString>

class Connexion;

// The data the manual's pictures show: a few dozen employees, articles and withdrawals, machines of each
// kind, and the company of a customer whose menu has the job-code list, so that every button of the menu
// may be shown.
namespace ExempleManuel {

// Fills a newly made main database. False, with the reason, when a statement fails.
bool remplir(Connexion& c, const QString& langue, QString* erreur);

} // namespace ExempleManuel
