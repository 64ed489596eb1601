// The column tables, one per layout, as each program writes its header in English, and
// for Thunderbird and Outlook each other language as a list of its names beside the
// English ones they stand for. Google numbers its repeated entries ("Phone 2 - Value",
// "Address 1 - City") and its older export says "Type" where the current one says
// "Label"; Outlook numbers only its e-mail addresses ("E-mail 2 Address") and names
// phones and addresses by their kind.
#include "contacts/csv/CsvLayouts.h"

#include <algorithm>
#include <cctype>

#include "base/Text.h"

namespace norvella {

namespace {

using Part = ContactPart;

// One known column and what its field becomes. Columns that fill one entry share a `group`, as the
// street and city of one address do; the defaults let a plain column such as "Notes" give only its
// name and part.
struct Column {
  const char* name;
  Part part;
  const char* group = "";
  std::vector<std::string> types = {};
  const char* caption = "";
};

// Applied both to the header's names and to the tables' names, so " first NAME " matches "First
// Name". Comparing a folded name with an unfolded one would miss.
std::string Folded(std::string_view name) {
  return AsciiLower(TrimSpaces(name));
}

// Both exports share one list, so a header may mix their names and still be known whole. A column
// marked kNothing is listed on purpose: without its entry the header would hold an unknown column
// and the layout would not be recognised. The list is built on the first call and handed out by
// reference afterwards.
const std::vector<Column>& GoogleColumns() {
  static const std::vector<Column> columns = {
      // The current export.
      {"First Name", Part::kGiven},
      {"Middle Name", Part::kAdditional},
      {"Last Name", Part::kFamily},
      {"Phonetic First Name", Part::kNothing},
      {"Phonetic Middle Name", Part::kNothing},
      {"Phonetic Last Name", Part::kNothing},
      {"Name Prefix", Part::kPrefix},
      {"Name Suffix", Part::kSuffix},
      {"Nickname", Part::kNoteLine, "", {}, "Nickname"},
      {"File As", Part::kNothing},
      {"Organization Name", Part::kOrganisation},
      {"Organization Title", Part::kNoteLine, "", {}, "Job title"},
      {"Organization Department", Part::kDepartment},
      {"Organization Phonetic Name", Part::kNothing},
      {"Birthday", Part::kBirthday},
      {"Notes", Part::kNote},
      {"Photo", Part::kNothing},
      {"Labels", Part::kNothing},
      // The older export.
      {"Name", Part::kFormattedName},
      {"Given Name", Part::kGiven},
      {"Additional Name", Part::kAdditional},
      {"Family Name", Part::kFamily},
      {"Yomi Name", Part::kNothing},
      {"Given Name Yomi", Part::kNothing},
      {"Additional Name Yomi", Part::kNothing},
      {"Family Name Yomi", Part::kNothing},
      {"Initials", Part::kNothing},
      {"Short Name", Part::kNoteLine, "", {}, "Short name"},
      {"Maiden Name", Part::kNoteLine, "", {}, "Maiden name"},
      {"Gender", Part::kNothing},
      {"Location", Part::kNoteLine, "", {}, "Location"},
      {"Billing Information", Part::kNoteLine, "", {}, "Billing"},
      {"Directory Server", Part::kNothing},
      {"Mileage", Part::kNoteLine, "", {}, "Mileage"},
      {"Occupation", Part::kNoteLine, "", {}, "Occupation"},
      {"Hobby", Part::kNoteLine, "", {}, "Hobby"},
      {"Sensitivity", Part::kNothing},
      {"Priority", Part::kNothing},
      {"Subject", Part::kNoteLine, "", {}, "Subject"},
      {"Language", Part::kNoteLine, "", {}, "Language"},
      {"Group Membership", Part::kNothing},
  };
  return columns;
}

// A numbered Google column, "Kind N - Field", or nothing when the name is not one.
std::optional<ColumnMeaning> GoogleNumbered(std::string_view folded) {
  // The name arrives folded, so the literals below are in lower case. "phone 2 - value" splits
  // into head "phone 2" and field "value", and the head then into kind "phone" and number "2".
  const size_t dash = folded.find(" - ");
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view head = folded.substr(0, dash);
  const std::string_view field = folded.substr(dash + 3);
  // The last space is the one wanted, because a kind may hold spaces itself: "custom field 1"
  // gives the kind "custom field" and the number "1".
  const size_t space = head.rfind(' ');
  // "phone - value" has no space in its head and is refused here. A head that ends in a space is
  // refused too, since all_of below is true for an empty number and would let it through.
  if (space == std::string_view::npos || space + 1 == head.size()) return std::nullopt;
  const std::string_view number = head.substr(space + 1);
  // Without this test "custom field - value" would be read as the kind "custom" with the number
  // "field".
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::string kind(head.substr(0, space));
  // The group keeps the number, so "phone 2 - label" and "phone 2 - value" meet in the group
  // "phone 2", apart from those of "phone 3".
  const std::string group(head);
  const bool label = field == "label" || field == "type";
  struct Kind {
    const char* kind;
    Part value;
    const char* caption;
  };
  // The part and caption belong to the kind's value column. An "external id" value is known but
  // maps to kNothing, so it does not stop the header from being recognised.
  static const Kind kKinds[] = {
      {"e-mail", Part::kEmail, ""},        {"phone", Part::kPhone, ""},
      {"website", Part::kUrl, ""},         {"relation", Part::kNoteLine, "Relation"},
      {"event", Part::kNoteLine, "Event"}, {"custom field", Part::kNoteLine, "Custom"},
      {"im", Part::kNoteLine, "IM"},       {"jot", Part::kNoteLine, "Jot"},
      {"external id", Part::kNothing, ""},
  };
  for (const Kind& k : kKinds) {
    if (kind != k.kind) continue;
    // The label column gets the same group and caption as its value column, but kLabel as its part
    // whatever the kind.
    if (label) return ColumnMeaning{Part::kLabel, group, {}, k.caption};
    if (field == "value") return ColumnMeaning{k.value, group, {}, k.caption};
    // The service of an "im" entry is accepted and dropped; the same field under any other kind is
    // unknown.
    if (kind == "im" && field == "service") return ColumnMeaning{Part::kNothing, group, {}, ""};
    // A matched kind with a field not handled above ends the search, as "phone 1 - colour" does.
    // ColumnOf then tries the plain table, where no name holds " - ", so the column counts as
    // unknown.
    return std::nullopt;
  }
  // Addresses stand apart from kKinds because each of their fields has its own part. The parts of
  // one address are tied by the group, such as "address 1", which its label shares.
  if (kind == "address") {
    static const std::pair<const char*, Part> kFields[] = {
        {"formatted", Part::kFormattedAddress},
        {"street", Part::kStreet},
        {"city", Part::kLocality},
        {"po box", Part::kPoBox},
        {"region", Part::kRegion},
        {"postal code", Part::kPostcode},
        {"country", Part::kCountry},
        {"extended address", Part::kExtended},
    };
    if (label) return ColumnMeaning{Part::kLabel, group, {}, ""};
    for (const auto& [name, part] : kFields) {
      if (field == name) return ColumnMeaning{part, group, {}, ""};
    }
    return std::nullopt;
  }
  // Organisation columns carry no group, so their fields are not tied together by number as those
  // of a phone or an address are. Only the name looks at the number; a title or department is
  // treated alike for each organisation.
  if (kind == "organization") {
    // The older export numbers organisations; the first one is the contact's.
    if (field == "name")
      return ColumnMeaning{number == "1" ? Part::kOrganisation : Part::kNoteLine, "", {}, "Organization"};
    if (field == "title") return ColumnMeaning{Part::kNoteLine, "", {}, "Job title"};
    if (field == "department") return ColumnMeaning{Part::kDepartment, "", {}, ""};
    if (field == "job description") return ColumnMeaning{Part::kNoteLine, "", {}, "Job"};
    if (field == "location") return ColumnMeaning{Part::kNoteLine, "", {}, "Office"};
    if (label || field == "yomi name" || field == "symbol" || field == "phonetic name") {
      return ColumnMeaning{Part::kNothing, "", {}, ""};
    }
  }
  // Reached by a kind that is in none of the branches, and by an organisation field that none of
  // the tests above names.
  return std::nullopt;
}

const std::vector<Column>& OutlookColumns() {
  static const std::vector<Column> columns = {
      {"Title", Part::kPrefix},
      // The Windows address book's export of the same layout gives the name whole.
      {"Name", Part::kFormattedName},
      {"First Name", Part::kGiven},
      {"Middle Name", Part::kAdditional},
      {"Last Name", Part::kFamily},
      {"Suffix", Part::kSuffix},
      {"Nickname", Part::kNoteLine, "", {}, "Nickname"},
      {"Given Yomi", Part::kNothing},
      {"Surname Yomi", Part::kNothing},
      {"Company", Part::kOrganisation},
      {"Company Yomi", Part::kNothing},
      {"Department", Part::kDepartment},
      {"Job Title", Part::kNoteLine, "", {}, "Job title"},
      {"Business Street", Part::kStreet, "business", {"work"}},
      {"Business Street 2", Part::kStreet, "business", {"work"}},
      {"Business Street 3", Part::kStreet, "business", {"work"}},
      {"Business Address PO Box", Part::kPoBox, "business", {"work"}},
      {"Business City", Part::kLocality, "business", {"work"}},
      {"Business State", Part::kRegion, "business", {"work"}},
      {"Business Postal Code", Part::kPostcode, "business", {"work"}},
      {"Business Country/Region", Part::kCountry, "business", {"work"}},
      {"Business Country", Part::kCountry, "business", {"work"}},
      {"Home Street", Part::kStreet, "home", {"home"}},
      {"Home Street 2", Part::kStreet, "home", {"home"}},
      {"Home Street 3", Part::kStreet, "home", {"home"}},
      {"Home Address PO Box", Part::kPoBox, "home", {"home"}},
      {"Home City", Part::kLocality, "home", {"home"}},
      {"Home State", Part::kRegion, "home", {"home"}},
      {"Home Postal Code", Part::kPostcode, "home", {"home"}},
      {"Home Country/Region", Part::kCountry, "home", {"home"}},
      {"Home Country", Part::kCountry, "home", {"home"}},
      {"Other Street", Part::kStreet, "other"},
      {"Other Street 2", Part::kStreet, "other"},
      {"Other Street 3", Part::kStreet, "other"},
      {"Other Address PO Box", Part::kPoBox, "other"},
      {"Other City", Part::kLocality, "other"},
      {"Other State", Part::kRegion, "other"},
      {"Other Postal Code", Part::kPostcode, "other"},
      {"Other Country/Region", Part::kCountry, "other"},
      {"Other Country", Part::kCountry, "other"},
      {"Assistant's Phone", Part::kPhone, "assistant's phone", {"work", "voice"}},
      {"Business Fax", Part::kPhone, "business fax", {"work", "fax"}},
      {"Business Phone", Part::kPhone, "business phone", {"work", "voice"}},
      {"Business Phone 2", Part::kPhone, "business phone 2", {"work", "voice"}},
      {"Callback", Part::kPhone, "callback", {"voice"}},
      {"Car Phone", Part::kPhone, "car phone", {"cell"}},
      {"Company Main Phone", Part::kPhone, "company main phone", {"work", "voice"}},
      {"Home Fax", Part::kPhone, "home fax", {"home", "fax"}},
      {"Home Phone", Part::kPhone, "home phone", {"home", "voice"}},
      {"Home Phone 2", Part::kPhone, "home phone 2", {"home", "voice"}},
      {"ISDN", Part::kPhone, "isdn", {"isdn"}},
      {"Mobile Phone", Part::kPhone, "mobile phone", {"cell"}},
      {"Other Fax", Part::kPhone, "other fax", {"fax"}},
      {"Other Phone", Part::kPhone, "other phone", {"voice"}},
      {"Pager", Part::kPhone, "pager", {"pager"}},
      {"Primary Phone", Part::kPhone, "primary phone", {"voice"}},
      {"Radio Phone", Part::kPhone, "radio phone", {"voice"}},
      {"TTY/TDD Phone", Part::kPhone, "tty/tdd phone", {"textphone"}},
      {"Telex", Part::kPhone, "telex", {"voice"}},
      {"E-mail Address", Part::kEmail, "e-mail 1"},
      {"E-mail Type", Part::kNothing},
      {"E-mail Display Name", Part::kNothing},
      {"E-mail 2 Address", Part::kEmail, "e-mail 2"},
      {"E-mail 2 Type", Part::kNothing},
      {"E-mail 2 Display Name", Part::kNothing},
      {"E-mail 3 Address", Part::kEmail, "e-mail 3"},
      {"E-mail 3 Type", Part::kNothing},
      {"E-mail 3 Display Name", Part::kNothing},
      {"Web Page", Part::kUrl, "web page"},
      {"Personal Web Page", Part::kUrl, "personal web page"},
      {"Birthday", Part::kBirthday},
      {"Anniversary", Part::kAnniversary},
      {"Notes", Part::kNote},
      {"Account", Part::kNoteLine, "", {}, "Account"},
      {"Assistant's Name", Part::kNoteLine, "", {}, "Assistant"},
      {"Billing Information", Part::kNoteLine, "", {}, "Billing"},
      {"Categories", Part::kNothing},
      {"Children", Part::kNoteLine, "", {}, "Children"},
      {"Directory Server", Part::kNothing},
      {"Gender", Part::kNothing},
      {"Government ID Number", Part::kNoteLine, "", {}, "Government ID"},
      {"Hobby", Part::kNoteLine, "", {}, "Hobby"},
      {"IMAddress", Part::kNoteLine, "", {}, "IM"},
      {"Initials", Part::kNothing},
      {"Internet Free Busy", Part::kNothing},
      {"Keywords", Part::kNothing},
      {"Language", Part::kNoteLine, "", {}, "Language"},
      {"Location", Part::kNoteLine, "", {}, "Location"},
      {"Manager's Name", Part::kNoteLine, "", {}, "Manager"},
      {"Mileage", Part::kNoteLine, "", {}, "Mileage"},
      {"Office Location", Part::kNoteLine, "", {}, "Office"},
      {"Organizational ID Number", Part::kNoteLine, "", {}, "Organizational ID"},
      {"Priority", Part::kNothing},
      {"Private", Part::kNothing},
      {"Profession", Part::kNoteLine, "", {}, "Profession"},
      {"Referred By", Part::kNoteLine, "", {}, "Referred by"},
      {"Schools", Part::kNoteLine, "", {}, "Schools"},
      {"Sensitivity", Part::kNothing},
      {"Spouse", Part::kNoteLine, "", {}, "Spouse"},
      {"User 1", Part::kNoteLine, "", {}, "User 1"},
      {"User 2", Part::kNoteLine, "", {}, "User 2"},
      {"User 3", Part::kNoteLine, "", {}, "User 3"},
      {"User 4", Part::kNoteLine, "", {}, "User 4"},
  };
  return columns;
}

// The birth date is spread over three columns with parts of their own, where the other two layouts
// have a single "Birthday". Home and work addresses are tied by the groups "home" and "work", and
// the second address line is one more kStreet in the same group.
const std::vector<Column>& ThunderbirdColumns() {
  static const std::vector<Column> columns = {
      {"First Name", Part::kGiven},
      {"Last Name", Part::kFamily},
      {"Display Name", Part::kFormattedName},
      {"Nickname", Part::kNoteLine, "", {}, "Nickname"},
      {"Primary Email", Part::kEmail, "primary email"},
      {"Secondary Email", Part::kEmail, "secondary email"},
      {"Screen Name", Part::kNoteLine, "", {}, "Screen name"},
      {"Work Phone", Part::kPhone, "work phone", {"work", "voice"}},
      {"Home Phone", Part::kPhone, "home phone", {"home", "voice"}},
      {"Fax Number", Part::kPhone, "fax number", {"fax"}},
      {"Pager Number", Part::kPhone, "pager number", {"pager"}},
      {"Mobile Number", Part::kPhone, "mobile number", {"cell"}},
      {"Home Address", Part::kStreet, "home", {"home"}},
      {"Home Address 2", Part::kStreet, "home", {"home"}},
      {"Home City", Part::kLocality, "home", {"home"}},
      {"Home State", Part::kRegion, "home", {"home"}},
      {"Home ZipCode", Part::kPostcode, "home", {"home"}},
      {"Home Country", Part::kCountry, "home", {"home"}},
      {"Work Address", Part::kStreet, "work", {"work"}},
      {"Work Address 2", Part::kStreet, "work", {"work"}},
      {"Work City", Part::kLocality, "work", {"work"}},
      {"Work State", Part::kRegion, "work", {"work"}},
      {"Work ZipCode", Part::kPostcode, "work", {"work"}},
      {"Work Country", Part::kCountry, "work", {"work"}},
      {"Job Title", Part::kNoteLine, "", {}, "Job title"},
      {"Department", Part::kDepartment},
      {"Organization", Part::kOrganisation},
      {"Web Page 1", Part::kUrl, "web page 1"},
      {"Web Page 2", Part::kUrl, "web page 2"},
      {"Birth Year", Part::kBirthYear},
      {"Birth Month", Part::kBirthMonth},
      {"Birth Day", Part::kBirthDay},
      {"Custom 1", Part::kNoteLine, "", {}, "Custom 1"},
      {"Custom 2", Part::kNoteLine, "", {}, "Custom 2"},
      {"Custom 3", Part::kNoteLine, "", {}, "Custom 3"},
      {"Custom 4", Part::kNoteLine, "", {}, "Custom 4"},
      {"Notes", Part::kNote},
  };
  return columns;
}

// Thunderbird names its columns in the language it runs in, in this order, the English
// names being those of the table above.
constexpr size_t kThunderbirdColumns = 37;
constexpr const char* kThunderbirdOrder[kThunderbirdColumns] = {
    "First Name",     "Last Name",    "Display Name", "Nickname",     "Primary Email", "Secondary Email",
    "Work Phone",     "Home Phone",   "Fax Number",   "Pager Number", "Mobile Number", "Home Address",
    "Home Address 2", "Home City",    "Home State",   "Home ZipCode", "Home Country",  "Work Address",
    "Work Address 2", "Work City",    "Work State",   "Work ZipCode", "Work Country",  "Job Title",
    "Department",     "Organization", "Web Page 1",   "Web Page 2",   "Birth Year",    "Birth Month",
    "Birth Day",      "Custom 1",     "Custom 2",     "Custom 3",     "Custom 4",      "Notes",
    "Screen Name"};

struct ThunderbirdLanguage {
  const char* names[kThunderbirdColumns];
};

// Each language's names as the mail program's own localisation of its address book
// fields gives them (its German, French, Spanish, Italian, Dutch, Portuguese of Portugal
// and of Brazil, Polish and Swedish files), in the order above.
const ThunderbirdLanguage kThunderbirdLanguages[] = {
    {{"Vorname",
      "Nachname",
      "Anzeigename",
      "Spitzname",
      "Primäre E-Mail-Adresse",
      "Sekundäre E-Mail-Adresse",
      "Tel. dienstlich",
      "Tel. privat",
      "Fax-Nummer",
      "Pager-Nummer",
      "Mobil-Tel.-Nr.",
      "Privat: Adresse",
      "Privat: Adresse 2",
      "Privat: Ort",
      "Privat: Bundesland",
      "Privat: PLZ",
      "Privat: Land",
      "Dienstlich: Adresse",
      "Dienstlich: Adresse 2",
      "Dienstlich: Ort",
      "Dienstlich: Bundesland",
      "Dienstlich: PLZ",
      "Dienstlich: Land",
      "Arbeitstitel",
      "Abteilung",
      "Organisation",
      "Webseite 1",
      "Webseite 2",
      "Geburtsjahr",
      "Geburtsmonat",
      "Geburtstag",
      "Benutzerdef. 1",
      "Benutzerdef. 2",
      "Benutzerdef. 3",
      "Benutzerdef. 4",
      "Notizen",
      "Messenger-Name"}},
    {{"Prénom",
      "Nom de famille",
      "Nom à afficher",
      "Surnom",
      "Adresse e-mail principale",
      "Adresse e-mail secondaire",
      "Tél. professionnel",
      "Tél. personnel",
      "Fax",
      "Pager",
      "Portable",
      "Adresse privée",
      "Adresse privée 2",
      "Ville",
      "Pays/État",
      "Code postal",
      "Pays/Région (domicile)",
      "Adresse professionnelle",
      "Adresse professionnelle 2",
      "Ville",
      "Pays/État",
      "Code postal",
      "Pays/Région (bureau)",
      "Profession",
      "Service",
      "Société",
      "Site web 1",
      "Site web 2",
      "Année de naissance",
      "Mois",
      "Jour",
      "Divers 1",
      "Divers 2",
      "Divers 3",
      "Divers 4",
      "Notes",
      "Nom de l’écran"}},
    {{"Nombre",
      "Apellidos",
      "Nombre mostrado",
      "Apodo",
      "Dirección de correo electrónico principal",
      "Dirección de correo electrónico secundaria",
      "Teléfono (Trabajo)",
      "Teléfono particular",
      "Fax",
      "Buscapersonas",
      "Teléfono móvil",
      "Dirección personal",
      "Dirección personal 2",
      "Ciudad donde vive",
      "Provincia",
      "Código postal",
      "País de residencia",
      "Dirección de trabajo",
      "Dirección de trabajo 2",
      "Ciudad (Trabajo)",
      "Provincia (Trabajo)",
      "Código postal (Trabajo)",
      "País (Trabajo)",
      "Puesto",
      "Departamento",
      "Organización",
      "Página web 1",
      "Página web 2",
      "Año de nacimiento",
      "Mes de nacimiento",
      "Día de nacimiento",
      "Personalizado 1",
      "Personalizado 2",
      "Personalizado 3",
      "Personalizado 4",
      "Notas",
      "Nombre en pantalla"}},
    {{"Nome",
      "Cognome",
      "Nome visualizzato",
      "Soprannome",
      "Email primaria",
      "Email secondaria",
      "Telefono lavoro",
      "Telefono casa",
      "Numero fax",
      "Numero cercapersone",
      "Numero cellulare",
      "Indirizzo di casa",
      "Indirizzo di casa 2",
      "Città di residenza",
      "Provincia di residenza",
      "CAP di residenza",
      "Nazione di residenza",
      "Indirizzo di lavoro",
      "Indirizzo di lavoro 2",
      "Città di lavoro",
      "Provincia di lavoro",
      "CAP di lavoro",
      "Nazione di lavoro",
      "Qualifica",
      "Reparto",
      "Organizzazione",
      "Pagina web 1",
      "Pagina web 2",
      "Anno di nascita",
      "Mese di nascita",
      "Giorno di nascita",
      "Personalizzato 1",
      "Personalizzato 2",
      "Personalizzato 3",
      "Personalizzato 4",
      "Note",
      "Nome Instant Messenger"}},
    {{"Voornaam",
      "Achternaam",
      "Weergavenaam",
      "Bijnaam",
      "Primair e-mailadres",
      "Secundair e-mailadres",
      "Telefoon werk",
      "Telefoon thuis",
      "Faxnummer",
      "Piepernummer",
      "Mobiel nummer",
      "Adres",
      "Adres 2",
      "Woonplaats",
      "Provincie",
      "Postcode",
      "Land",
      "Werkadres",
      "Werkadres 2",
      "Werklocatie",
      "Werkprovincie",
      "Werkpostcode",
      "Werkland",
      "Werkfunctie",
      "Afdeling",
      "Organisatie",
      "Webpagina 1",
      "Webpagina 2",
      "Geboortejaar",
      "Geboortemaand",
      "Geboortedag",
      "Overig 1",
      "Overig 2",
      "Overig 3",
      "Overig 4",
      "Aantekeningen",
      "Schermnaam"}},
    {{"Nome",
      "Apelido",
      "Nome exibido",
      "Nickname",
      "Email primário",
      "E-mail secundário",
      "Telefone profissional",
      "Telefone de casa",
      "Número de fax",
      "Número de pager",
      "Número de telemóvel",
      "Endereço pessoal",
      "Endereço pessoal 2",
      "Naturalidade",
      "Distrito",
      "Código postal",
      "Nacionalidade",
      "Endereço profissional",
      "Endereço profissional 2",
      "Local de trabalho",
      "Distrito do local de trabalho",
      "Código postal do local de trabalho",
      "País do local de trabalho",
      "Profissão",
      "Departamento",
      "Organização",
      "Página web 1",
      "Página web 2",
      "Ano de nascimento",
      "Mês de nascimento",
      "Dia de nascimento",
      "Personalizado 1",
      "Personalizado 2",
      "Personalizado 3",
      "Personalizado 4",
      "Notas",
      "Nome a mostrar"}},
    {{"Primeiro nome",
      "Sobrenome",
      "Nome de exibição",
      "Apelido",
      "Email principal",
      "Email secundário",
      "Telefone comercial",
      "Telefone residencial",
      "Número do fax",
      "Número do pager",
      "Número do celular",
      "Endereço",
      "Endereço 2",
      "Cidade",
      "Estado",
      "CEP",
      "País",
      "Endereço comercial",
      "Endereço comercial 2",
      "Cidade de trabalho",
      "Estado de trabalho",
      "CEP comercial",
      "País de trabalho",
      "Cargo",
      "Setor",
      "Organização",
      "Página web 1",
      "Página web 2",
      "Ano de nascimento",
      "Mês de nascimento",
      "Data de nascimento",
      "Personalizado 1",
      "Personalizado 2",
      "Personalizado 3",
      "Personalizado 4",
      "Notas",
      "Nome de tela"}},
    {{"Imię",
      "Nazwisko",
      "Wyświetlana nazwa",
      "Pseudonim",
      "Podstawowy e-mail",
      "Dodatkowy e-mail",
      "Telefonu służbowy",
      "Telefon domowy",
      "Numer faksu",
      "Pager",
      "Numer telefonu komórkowego",
      "Adres domowy",
      "Adres domowy 2",
      "Miasto (dom)",
      "Województwo (dom)",
      "Kod pocztowy (dom)",
      "Państwo (dom)",
      "Adres służbowy",
      "Adres służbowy 2",
      "Miasto (praca)",
      "Województwo (praca)",
      "Kod pocztowy (praca)",
      "Państwo (praca)",
      "Stanowisko",
      "Dział",
      "Firma/Organizacja",
      "Strona WWW 1",
      "Strona WWW 2",
      "Urodziny – Rok",
      "Urodziny – Miesiąc",
      "Urodziny – Dzień",
      "Informacja 1",
      "Informacja 2",
      "Informacja 3",
      "Informacja 4",
      "Notatki",
      "Komunikator AIM"}},
    {{"Förnamn",
      "Efternamn",
      "Visa",
      "Smeknamn",
      "E-post",
      "Ytterligare e-post",
      "Telefon arbete",
      "Telefon privat",
      "Faxnummer",
      "Personsökare",
      "Mobiltelefon",
      "Adress privat (rad 1)",
      "Adress privat (rad 2)",
      "Stad privat",
      "Landsdel (Stat) privat",
      "Postnummer privat",
      "Land privat",
      "Adress arbete (rad 1)",
      "Adress arbete (rad 2)",
      "Stad arbete",
      "Landsdel (Stat) arbete",
      "Postnummer arbete",
      "Land arbete",
      "Titel",
      "Avdelning",
      "Organisation",
      "Webbplats privat",
      "Webbplats arbete",
      "Född år",
      "Född månad",
      "Född dag",
      "Annan uppgift 1",
      "Annan uppgift 1",
      "Annan uppgift 1",
      "Annan uppgift 1",
      "Anteckningar",
      "Skärmnamn"}},
};

// A header name of another language and the English name whose meaning it has.
struct Translation {
  const char* local;
  const char* english;
};

// Outlook in German: the names of the mail server's own table of Outlook's headers by
// language, and of German exports published as samples (Outlook's, and the Windows
// address book's that its mail programs write).
const std::vector<Translation>& OutlookGerman() {
  static const std::vector<Translation> names = {
      {"Anrede", "Title"},
      {"Vorname", "First Name"},
      {"Weitere Vornamen", "Middle Name"},
      {"Nachname", "Last Name"},
      {"Suffix", "Suffix"},
      {"Firma", "Company"},
      {"Abteilung", "Department"},
      {"Position", "Job Title"},
      {"Straße geschäftlich", "Business Street"},
      {"Straße geschäftlich 2", "Business Street 2"},
      {"Straße geschäftlich 3", "Business Street 3"},
      {"Ort geschäftlich", "Business City"},
      {"Region geschäftlich", "Business State"},
      {"Postleitzahl geschäftlich", "Business Postal Code"},
      {"Land/Region geschäftlich", "Business Country/Region"},
      {"Straße privat", "Home Street"},
      {"Straße privat 2", "Home Street 2"},
      {"Straße privat 3", "Home Street 3"},
      {"Ort privat", "Home City"},
      {"Bundesland/Kanton privat", "Home State"},
      {"Postleitzahl privat", "Home Postal Code"},
      {"Land/Region privat", "Home Country/Region"},
      {"Weitere Straße", "Other Street"},
      {"Weitere Straße 2", "Other Street 2"},
      {"Weitere Straße 3", "Other Street 3"},
      {"Weiterer Ort", "Other City"},
      {"Weiteres/r Bundesland/Kanton", "Other State"},
      {"Weitere Postleitzahl", "Other Postal Code"},
      {"Weiteres/e Land/Region", "Other Country/Region"},
      {"Weiteres/r Land/Region", "Other Country/Region"},
      {"Telefon Assistent", "Assistant's Phone"},
      {"Fax geschäftlich", "Business Fax"},
      {"Telefon geschäftlich", "Business Phone"},
      {"Telefon geschäftlich 2", "Business Phone 2"},
      {"Rückmeldung", "Callback"},
      {"Autotelefon", "Car Phone"},
      {"Telefon Firma", "Company Main Phone"},
      {"Fax privat", "Home Fax"},
      {"Telefon privat", "Home Phone"},
      {"Telefon (privat)", "Home Phone"},
      {"Telefon privat 2", "Home Phone 2"},
      {"Telefon (privat 2)", "Home Phone 2"},
      {"ISDN", "ISDN"},
      {"Mobiltelefon", "Mobile Phone"},
      {"Weiteres Fax", "Other Fax"},
      {"Weiteres Telefon", "Other Phone"},
      {"Pager", "Pager"},
      {"Haupttelefon", "Primary Phone"},
      {"Telefon für Hörbehinderte", "TTY/TDD Phone"},
      {"Telex", "Telex"},
      {"Abrechnungsinformation", "Billing Information"},
      {"Name Assistent", "Assistant's Name"},
      {"Assistent(in)", "Assistant's Name"},
      {"Benutzer 1", "User 1"},
      {"Benutzer 2", "User 2"},
      {"Benutzer 3", "User 3"},
      {"Benutzer 4", "User 4"},
      {"Beruf", "Profession"},
      {"Büro", "Office Location"},
      {"E-Mail-Adresse", "E-mail Address"},
      {"E-Mail-Typ", "E-mail Type"},
      {"E-Mail: Angezeigter Name", "E-mail Display Name"},
      {"E-Mail 2: Adresse", "E-mail 2 Address"},
      {"E-Mail 2: Typ", "E-mail 2 Type"},
      {"E-Mail 2: Angezeigter Name", "E-mail 2 Display Name"},
      {"E-Mail 3: Adresse", "E-mail 3 Address"},
      {"E-Mail 3: Typ", "E-mail 3 Type"},
      {"E-Mail 3: Angezeigter Name", "E-mail 3 Display Name"},
      {"Empfohlen von", "Referred By"},
      {"Geburtstag", "Birthday"},
      {"Geschlecht", "Gender"},
      {"Hobby", "Hobby"},
      {"Initialen", "Initials"},
      {"Internet Frei/Gebucht", "Internet Free Busy"},
      {"Internet-Frei/Gebucht", "Internet Free Busy"},
      {"Jahrestag", "Anniversary"},
      {"Kategorien", "Categories"},
      {"Kinder", "Children"},
      {"Konto", "Account"},
      {"Name des/der Vorgesetzten", "Manager's Name"},
      {"Notizen", "Notes"},
      {"Organisations-Nr.", "Organizational ID Number"},
      {"Ort", "Location"},
      {"Partner", "Spouse"},
      {"Postfach privat", "Home Address PO Box"},
      {"Weiteres Postfach", "Other Address PO Box"},
      {"Priorität", "Priority"},
      {"Privat", "Private"},
      {"Regierungs-Nr.", "Government ID Number"},
      {"Reisekilometer", "Mileage"},
      {"Sprache", "Language"},
      {"Stichwörter", "Keywords"},
      {"Vertraulichkeit", "Sensitivity"},
      {"Verzeichnisserver", "Directory Server"},
      {"Webseite", "Web Page"},
      {"Vorname Yomi", "Given Yomi"},
      {"Nachname Yomi", "Surname Yomi"},
      // The Windows address book and its mail programs write fewer columns, named so.
      {"Name", "Name"},
      {"Straße (privat)", "Home Street"},
      {"Ort (privat)", "Home City"},
      {"Postleitzahl (privat)", "Home Postal Code"},
      {"Bundesland (privat)", "Home State"},
      {"Land/Region (privat)", "Home Country/Region"},
      {"Rufnummer (privat)", "Home Phone"},
      {"Straße (geschäftlich)", "Business Street"},
      {"Ort (geschäftlich)", "Business City"},
      {"Postleitzahl (geschäftlich)", "Business Postal Code"},
      {"Bundesland (geschäftlich)", "Business State"},
      {"Land/Region (geschäftlich)", "Business Country/Region"},
      {"Rufnummer (geschäftlich)", "Business Phone"},
      {"Kommentare", "Notes"},
  };
  return names;
}

// Outlook in French, as a French export published as a sample names its columns:
// "Titre" is the title before the name first and the job title second.
const std::vector<Translation>& OutlookFrench() {
  static const std::vector<Translation> names = {
      {"Titre", "Title"},
      {"Prénom", "First Name"},
      {"Deuxième prénom", "Middle Name"},
      {"Nom", "Last Name"},
      {"Suffixe", "Suffix"},
      {"Surnom", "Nickname"},
      {"Société", "Company"},
      {"Service", "Department"},
      {"Titre", "Job Title"},
      {"Rue (bureau)", "Business Street"},
      {"Rue (bureau) 2", "Business Street 2"},
      {"Rue (bureau) 3", "Business Street 3"},
      {"Ville (bureau)", "Business City"},
      {"Dép/Région (bureau)", "Business State"},
      {"Code postal (bureau)", "Business Postal Code"},
      {"Pays (bureau)", "Business Country/Region"},
      {"Rue (domicile)", "Home Street"},
      {"Rue (domicile) 2", "Home Street 2"},
      {"Rue (domicile) 3", "Home Street 3"},
      {"Ville (domicile)", "Home City"},
      {"Dép/Région (domicile)", "Home State"},
      {"Code postal (domicile)", "Home Postal Code"},
      {"Pays (domicile)", "Home Country/Region"},
      {"Rue (autre)", "Other Street"},
      {"Rue (autre) 2", "Other Street 2"},
      {"Rue (autre) 3", "Other Street 3"},
      {"Ville (autre)", "Other City"},
      {"Dép/Région (autre)", "Other State"},
      {"Code postal (autre)", "Other Postal Code"},
      {"Pays (autre)", "Other Country/Region"},
      {"Téléphone de l'assistant(e)", "Assistant's Phone"},
      {"Télécopie (bureau)", "Business Fax"},
      {"Téléphone (bureau)", "Business Phone"},
      {"Téléphone 2 (bureau)", "Business Phone 2"},
      {"Rappel", "Callback"},
      {"Téléphone (voiture)", "Car Phone"},
      {"Téléphone société", "Company Main Phone"},
      {"Télécopie (domicile)", "Home Fax"},
      {"Téléphone (domicile)", "Home Phone"},
      {"Téléphone 2 (domicile)", "Home Phone 2"},
      {"RNIS", "ISDN"},
      {"Tél. mobile", "Mobile Phone"},
      {"Télécopie (autre)", "Other Fax"},
      {"Téléphone (autre)", "Other Phone"},
      {"Récepteur de radiomessagerie", "Pager"},
      {"Téléphone principal", "Primary Phone"},
      {"Radio téléphone", "Radio Phone"},
      {"Téléphone TDD/TTY", "TTY/TDD Phone"},
      {"Télex", "Telex"},
      {"Adresse de messagerie", "E-mail Address"},
      {"Type de messagerie", "E-mail Type"},
      {"Nom complet de l'adresse de messagerie", "E-mail Display Name"},
      {"Adresse de messagerie 2", "E-mail 2 Address"},
      {"Type de messagerie 2", "E-mail 2 Type"},
      {"Nom complet de l'adresse de messagerie 2", "E-mail 2 Display Name"},
      {"Adresse de messagerie 3", "E-mail 3 Address"},
      {"Type de messagerie 3", "E-mail 3 Type"},
      {"Nom complet de l'adresse de messagerie 3", "E-mail 3 Display Name"},
      {"Anniversaire", "Birthday"},
      {"Anniversaire de mariage ou fête", "Anniversary"},
      {"Autre boîte postale", "Other Address PO Box"},
      {"B.P. professionnelle", "Business Address PO Box"},
      {"Boîte postale du domicile", "Home Address PO Box"},
      {"Bureau", "Office Location"},
      {"Catégories", "Categories"},
      {"Code gouvernement", "Government ID Number"},
      {"Compte", "Account"},
      {"Conjoint(e)", "Spouse"},
      {"Critère de diffusion", "Sensitivity"},
      {"Disponibilité Internet", "Internet Free Busy"},
      {"Emplacement", "Location"},
      {"Enfants", "Children"},
      {"Informations facturation", "Billing Information"},
      {"Initiales", "Initials"},
      {"Kilométrage", "Mileage"},
      {"Langue", "Language"},
      {"Mots clés", "Keywords"},
      {"Nom de l'assistant(e)", "Assistant's Name"},
      {"Notes", "Notes"},
      {"Numéro d'identification de l'organisation", "Organizational ID Number"},
      {"Page Web", "Web Page"},
      {"Passe-temps", "Hobby"},
      {"Priorité", "Priority"},
      {"Privé", "Private"},
      {"Profession", "Profession"},
      {"Recommandé par", "Referred By"},
      {"Responsable", "Manager's Name"},
      {"Serveur d'annuaire", "Directory Server"},
      {"Sexe", "Gender"},
      {"Utilisateur 1", "User 1"},
      {"Utilisateur 2", "User 2"},
      {"Utilisateur 3", "User 3"},
      {"Utilisateur 4", "User 4"},
  };
  return names;
}

// Outlook in Spanish, as the mail server's own table of Outlook's headers by language
// names its columns; the columns it leaves in English are found by their English names.
const std::vector<Translation>& OutlookSpanish() {
  static const std::vector<Translation> names = {
      {"Nombre", "First Name"},
      {"Segundo nombre", "Middle Name"},
      {"Apellidos", "Last Name"},
      {"Organización", "Company"},
      {"Puesto", "Job Title"},
      {"Calle del trabajo", "Business Street"},
      {"Calle del trabajo 2", "Business Street 2"},
      {"Calle del trabajo 3", "Business Street 3"},
      {"Ciudad de trabajo", "Business City"},
      {"Provincia o estado de trabajo", "Business State"},
      {"Código postal del trabajo", "Business Postal Code"},
      {"País o región del trabajo", "Business Country/Region"},
      {"País o región del domicilio", "Home Country/Region"},
      {"Otra calle", "Other Street"},
      {"Otra calle 2", "Other Street 2"},
      {"Otra calle 3", "Other Street 3"},
      {"Otra ciudad", "Other City"},
      {"Otra provincia o estado", "Other State"},
      {"Otro código postal", "Other Postal Code"},
      {"Otro país o región", "Other Country/Region"},
      {"Teléfono del trabajo", "Business Phone"},
      {"Devolución de llamada", "Callback"},
      {"Número de centralita de la organización", "Company Main Phone"},
      {"Particular", "Home Phone"},
      {"Otro fax", "Other Fax"},
      {"Otro teléfono", "Other Phone"},
      {"Teléfono principal", "Primary Phone"},
      {"Radioteléfono", "Radio Phone"},
      {"Número de teletipo", "TTY/TDD Phone"},
      {"Télex", "Telex"},
      {"Nombre de pantalla de correo electrónico", "E-mail Display Name"},
      {"Dirección de correo electrónico 2", "E-mail 2 Address"},
      {"Tipo de correo electrónico 2", "E-mail 2 Type"},
      {"Nombre de pantalla de correo electrónico 2", "E-mail 2 Display Name"},
      {"Dirección del correo electrónico 3", "E-mail 3 Address"},
      {"Tipo de correo electrónico 3", "E-mail 3 Type"},
      {"Nombre de pantalla de correo electrónico 3", "E-mail 3 Display Name"},
      {"Apartado postal de la dirección del trabajo", "Business Address PO Box"},
      {"Apartado postal de la dirección personal", "Home Address PO Box"},
      {"Otro apartado postal", "Other Address PO Box"},
      {"Categorías", "Categories"},
      {"Hijos", "Children"},
      {"Facturación", "Billing Information"},
      {"Aficiones", "Hobby"},
      {"Género", "Gender"},
      {"Kilometraje", "Mileage"},
      {"Nombre del director", "Manager's Name"},
      {"Página web", "Web Page"},
      {"Prioridad", "Priority"},
      {"Profesión", "Profession"},
      {"Confidencialidad", "Sensitivity"},
      {"Usuario 1", "User 1"},
      {"Usuario 2", "User 2"},
      {"Usuario 3", "User 3"},
      {"Usuario 4", "User 4"},
      {"Yomi especificada", "Given Yomi"},
      {"Apellido Yomi", "Surname Yomi"},
  };
  return names;
}

// Outlook in Italian, as an Italian export published as a sample names its columns.
const std::vector<Translation>& OutlookItalian() {
  static const std::vector<Translation> names = {
      {"Titolo", "Title"},
      {"Nome", "First Name"},
      {"Secondo nome", "Middle Name"},
      {"Cognome", "Last Name"},
      {"Titolo straniero", "Suffix"},
      {"Società", "Company"},
      {"Reparto", "Department"},
      {"Posizione", "Job Title"},
      {"Via (uff.)", "Business Street"},
      {"Via (uff.) 2", "Business Street 2"},
      {"Via (uff.) 3", "Business Street 3"},
      {"Città (uff.)", "Business City"},
      {"Provincia (uff.)", "Business State"},
      {"CAP (uff.)", "Business Postal Code"},
      {"Paese/area geografica (uff.)", "Business Country/Region"},
      {"Via (ab.)", "Home Street"},
      {"Via (ab.) 2", "Home Street 2"},
      {"Via (ab.) 3", "Home Street 3"},
      {"Città (ab.)", "Home City"},
      {"Provincia (ab.)", "Home State"},
      {"CAP (ab.)", "Home Postal Code"},
      {"Paese/area geografica (ab.)", "Home Country/Region"},
      {"Altra via", "Other Street"},
      {"Altra via 2", "Other Street 2"},
      {"Altra via 3", "Other Street 3"},
      {"Altra città", "Other City"},
      {"Altra provincia", "Other State"},
      {"Altro CAP", "Other Postal Code"},
      {"Altro paese/area geografica", "Other Country/Region"},
      {"Telefono assistente", "Assistant's Phone"},
      {"Fax (uff.)", "Business Fax"},
      {"Ufficio", "Business Phone"},
      {"Ufficio 2", "Business Phone 2"},
      {"Richiamata automatica", "Callback"},
      {"Telefono auto", "Car Phone"},
      {"Telefono principale società", "Company Main Phone"},
      {"Fax (ab.)", "Home Fax"},
      {"Abitazione", "Home Phone"},
      {"Abitazione 2", "Home Phone 2"},
      {"Cellulare", "Mobile Phone"},
      {"Altro fax", "Other Fax"},
      {"Altro telefono", "Other Phone"},
      {"Cercapersone", "Pager"},
      {"Telefono principale", "Primary Phone"},
      {"Radiotelefono", "Radio Phone"},
      {"Telefono TTY/TDD", "TTY/TDD Phone"},
      {"Altro indirizzo - Casella postale", "Other Address PO Box"},
      {"Anniversario", "Anniversary"},
      {"Categorie", "Categories"},
      {"Cod. Fisc./P. IVA", "Government ID Number"},
      {"Compleanno", "Birthday"},
      {"Dati fatturazione", "Billing Information"},
      {"Disponibilità Internet", "Internet Free Busy"},
      {"Figli", "Children"},
      {"Indennità trasferta", "Mileage"},
      {"Indirizzo (ab.) - Casella postale", "Home Address PO Box"},
      {"Indirizzo (uff.) - Casella postale", "Business Address PO Box"},
      {"Iniziali", "Initials"},
      {"Lingua", "Language"},
      {"Luogo", "Location"},
      {"Nome assistente", "Assistant's Name"},
      {"Nome coniuge/partner", "Spouse"},
      {"Nome manager", "Manager's Name"},
      {"Numero ID organizzativo", "Organizational ID Number"},
      {"Pagina Web", "Web Page"},
      {"Parole chiave", "Keywords"},
      {"Indirizzo posta elettronica", "E-mail Address"},
      {"Tipo posta elettronica", "E-mail Type"},
      {"Nome visualizzato posta elettronica", "E-mail Display Name"},
      {"Indirizzo posta elettronica 2", "E-mail 2 Address"},
      {"Tipo posta elettronica 2", "E-mail 2 Type"},
      {"Nome visualizzato posta elettronica 2", "E-mail 2 Display Name"},
      {"Indirizzo posta elettronica 3", "E-mail 3 Address"},
      {"Tipo posta elettronica 3", "E-mail 3 Type"},
      {"Nome visualizzato posta elettronica 3", "E-mail 3 Display Name"},
      {"Presentato da", "Referred By"},
      {"Priorità", "Priority"},
      {"Privato", "Private"},
      {"Professione", "Profession"},
      {"Riservatezza", "Sensitivity"},
      {"Server di directory", "Directory Server"},
      {"Sesso", "Gender"},
      {"Ubicazione ufficio", "Office Location"},
      {"Utente 1", "User 1"},
      {"Utente 2", "User 2"},
      {"Utente 3", "User 3"},
      {"Utente 4", "User 4"},
  };
  return names;
}

// Outlook in Dutch, as a Dutch export a mail server's tests publish as a sample names
// its columns (their spellings kept, "Categorien" and "Priv" among them).
const std::vector<Translation>& OutlookDutch() {
  static const std::vector<Translation> names = {
      {"Titel", "Title"},
      {"Voornaam", "First Name"},
      {"Middelste naam", "Middle Name"},
      {"Achternaam", "Last Name"},
      {"Achtervoegsel", "Suffix"},
      {"Bedrijf", "Company"},
      {"Afdeling", "Department"},
      {"Functie", "Job Title"},
      {"Werkadres, straat", "Business Street"},
      {"Werkadres 2, straat", "Business Street 2"},
      {"Werkadres 3, straat", "Business Street 3"},
      {"Werkadres, plaats", "Business City"},
      {"Werkadres, provincie", "Business State"},
      {"Werkadres, postcode", "Business Postal Code"},
      {"Land/regio (werk)", "Business Country/Region"},
      {"Huisadres, straat", "Home Street"},
      {"Huisadres, straat 2", "Home Street 2"},
      {"Huisadres, straat 3", "Home Street 3"},
      {"Huisadres, plaats", "Home City"},
      {"Huisadres, provincie", "Home State"},
      {"Huisadres, postcode", "Home Postal Code"},
      {"Land/regio (thuis)", "Home Country/Region"},
      {"Ander adres, straat", "Other Street"},
      {"Ander adres, straat 2", "Other Street 2"},
      {"Ander adres, straat 3", "Other Street 3"},
      {"Ander adres, plaats", "Other City"},
      {"Ander adres, provincie", "Other State"},
      {"Ander adres, postcode", "Other Postal Code"},
      {"Land/regio (anders)", "Other Country/Region"},
      {"Telefoon assistent", "Assistant's Phone"},
      {"Fax op werk", "Business Fax"},
      {"Telefoon op werk", "Business Phone"},
      {"Telefoon op werk 2", "Business Phone 2"},
      {"Terugbellen", "Callback"},
      {"Autotelefoon", "Car Phone"},
      {"Hoofdtelefoon bedrijf", "Company Main Phone"},
      {"Fax thuis", "Home Fax"},
      {"Telefoon thuis", "Home Phone"},
      {"Telefoon thuis 2", "Home Phone 2"},
      {"Mobiele telefoon", "Mobile Phone"},
      {"Andere fax", "Other Fax"},
      {"Andere telefoon", "Other Phone"},
      {"Hoofdtelefoon", "Primary Phone"},
      {"Radiotelefoon", "Radio Phone"},
      {"Teksttelefoon", "TTY/TDD Phone"},
      {"Adreslijstserver", "Directory Server"},
      {"Ander adres, postbusnummer", "Other Address PO Box"},
      {"Beroep", "Profession"},
      {"Categorien", "Categories"},
      {"E-mailadres", "E-mail Address"},
      {"E-mailtype", "E-mail Type"},
      {"Weergavenaam voor e-mail", "E-mail Display Name"},
      {"E-mailadres 2", "E-mail 2 Address"},
      {"E-mailtype 2", "E-mail 2 Type"},
      {"E-mail, weergegeven naam 2", "E-mail 2 Display Name"},
      {"E-mailadres 3", "E-mail 3 Address"},
      {"E-mailtype 3", "E-mail 3 Type"},
      {"E-mail, weergegeven naam 3", "E-mail 3 Display Name"},
      {"Factuurinformatie", "Billing Information"},
      {"Gebruiker 1", "User 1"},
      {"Gebruiker 2", "User 2"},
      {"Gebruiker 3", "User 3"},
      {"Gebruiker 4", "User 4"},
      {"Geslacht", "Gender"},
      {"Gevoeligheid", "Sensitivity"},
      {"Hobby's", "Hobby"},
      {"Huisadres, postbusnummer", "Home Address PO Box"},
      {"Initialen", "Initials"},
      {"Internet Beschikbaarheidsinfo", "Internet Free Busy"},
      {"Kantoorlocatie", "Office Location"},
      {"Kinderen", "Children"},
      {"Locatie", "Location"},
      {"Naam assistent", "Assistant's Name"},
      {"Naam manager", "Manager's Name"},
      {"Notities", "Notes"},
      {"Organisatie-id", "Organizational ID Number"},
      {"Partner", "Spouse"},
      {"Prioriteit", "Priority"},
      {"Priv", "Private"},
      {"Referentie van", "Referred By"},
      {"Reisafstand", "Mileage"},
      {"Sofinummer", "Government ID Number"},
      {"Speciale datum", "Anniversary"},
      {"Taal", "Language"},
      {"Trefwoorden", "Keywords"},
      {"Verjaardag", "Birthday"},
      {"Webpagina", "Web Page"},
      {"Werkadres, postbusnummer", "Business Address PO Box"},
  };
  return names;
}

// Outlook in the Portuguese of Brazil and of Portugal, as the mail server's own table of
// Outlook's headers by language names their columns (as it has them: a few stand for
// another address's parts than their words say, "CEP" and "Cidade" among them).
const std::vector<Translation>& OutlookPortugueseOfBrazil() {
  static const std::vector<Translation> names = {
      {"Endereço de email 2", "E-mail 2 Address"},
      {"Cargo", "Job Title"},
      {"Outro País/Região", "Other Country/Region"},
      {"Disponibilidade da Internet", "Internet Free Busy"},
      {"Outro endereço 2", "Other Street 2"},
      {"Profissão", "Profession"},
      {"Tipo de email", "E-mail Type"},
      {"Conta", "Account"},
      {"Categorias", "Categories"},
      {"Caixa postal do endereço comercial", "Business Address PO Box"},
      {"Outro endereço 3", "Other Street 3"},
      {"Código do governo", "Government ID Number"},
      {"Sobrenome", "Last Name"},
      {"Radiofone", "Radio Phone"},
      {"Datas especiais", "Anniversary"},
      {"Telefone TTY/TDD", "TTY/TDD Phone"},
      {"Tipo de email 2", "E-mail 2 Type"},
      {"Nome para exibição do email 2", "E-mail 2 Display Name"},
      {"Outro telefone", "Other Phone"},
      {"Prioridade", "Priority"},
      {"Iniciais", "Initials"},
      {"Departamento", "Department"},
      {"Telefone residencial", "Home Phone"},
      {"Telefone comercial", "Business Phone"},
      {"Yomi (empresa)", "Company Yomi"},
      {"CEP", "Other Postal Code"},
      {"Personalizado 2", "User 2"},
      {"Telefone residencial 2", "Home Phone 2"},
      {"Telefone celular", "Mobile Phone"},
      {"Sufixo", "Suffix"},
      {"Personalizado 3", "User 3"},
      {"Telefone principal da empresa", "Company Main Phone"},
      {"Filhos", "Children"},
      {"Fax comercial", "Business Fax"},
      {"CEP do endereço residencial", "Home Postal Code"},
      {"Local", "Location"},
      {"Informações para cobrança", "Billing Information"},
      {"Fax residencial", "Home Fax"},
      {"Página da Web", "Web Page"},
      {"Endereço residencial 2", "Home Street 2"},
      {"Cidade", "Other City"},
      {"Tipo de email 3", "E-mail 3 Type"},
      {"Nome do assistente", "Assistant's Name"},
      {"Sexo", "Gender"},
      {"Telefone do assistente", "Assistant's Phone"},
      {"Nome para exibição do email", "E-mail Display Name"},
      {"Endereço de email 3", "E-mail 3 Address"},
      {"Yomi (sobrenome)", "Surname Yomi"},
      {"Personalizado 4", "User 4"},
      {"Nome do gerenciador", "Manager's Name"},
      {"País/Região da Empresa", "Business Country/Region"},
      {"Retorno de chamada", "Callback"},
      {"Telefone principal", "Primary Phone"},
      {"Telefone comercial 2", "Business Phone 2"},
      {"Estado", "Home State"},
      {"Outro fax", "Other Fax"},
      {"Rua do endereço comercial 3", "Business Street 3"},
      {"Cidade do endereço residencial", "Home City"},
      {"Outro Estado", "Other State"},
      {"Rua do endereço comercial 2", "Business Street 2"},
      {"Tratamento", "Title"},
      {"Endereço residencial 3", "Home Street 3"},
      {"Sala", "Office Location"},
      {"Yomi fornecido", "Given Yomi"},
      {"País/Região de Residência", "Home Country/Region"},
      {"Telefone do carro", "Car Phone"},
      {"Empresa", "Company"},
      {"Caixa postal do endereço residencial", "Home Address PO Box"},
      {"Caixa postal de outro endereço", "Other Address PO Box"},
      {"Endereço residencial", "Home Street"},
      {"Nome para exibição do email 3", "E-mail 3 Display Name"},
      {"Sensibilidade", "Sensitivity"},
      {"Anotações", "Notes"},
      {"Primeiro nome", "First Name"},
      {"Outro endereço", "Other Street"},
      {"Segundo nome", "Middle Name"},
      {"Quilometragem", "Mileage"},
      {"Personalizado 1", "User 1"},
  };
  return names;
}

const std::vector<Translation>& OutlookPortugueseOfPortugal() {
  static const std::vector<Translation> names = {
      {"Endereço do correio electrónico 2", "E-mail 2 Address"},
      {"Cargo", "Job Title"},
      {"Outro País/Região", "Other Country/Region"},
      {"Disponibilidade da Internet", "Internet Free Busy"},
      {"Rua do outro endereço 2", "Other Street 2"},
      {"Profissão", "Profession"},
      {"Tipo de correio electrónico", "E-mail Type"},
      {"Conta", "Account"},
      {"Categorias", "Categories"},
      {"Data de nascimento", "Birthday"},
      {"Apartado da empresa", "Business Address PO Box"},
      {"Rua do outro endereço 3", "Other Street 3"},
      {"Número do BI", "Government ID Number"},
      {"Apelido", "Last Name"},
      {"Radiotelefone", "Radio Phone"},
      {"Aniversário", "Anniversary"},
      {"Telefone TTY/TDD", "TTY/TDD Phone"},
      {"Tipo de correio electrónico 2", "E-mail 2 Type"},
      {"Nome a apresentar para o correio electrónico 2", "E-mail 2 Display Name"},
      {"Código postal da empresa", "Business Postal Code"},
      {"Outro telefone", "Other Phone"},
      {"Prioridade", "Priority"},
      {"Iniciais", "Initials"},
      {"Cônjuge", "Spouse"},
      {"Departamento", "Department"},
      {"Telefone da residência", "Home Phone"},
      {"Telefone da empresa", "Business Phone"},
      {"Código postal do outro endereço", "Other Postal Code"},
      {"Distrito da empresa", "Business State"},
      {"Utilizador 2", "User 2"},
      {"2º telefone da residência", "Home Phone 2"},
      {"Telemóvel", "Mobile Phone"},
      {"Sufixo", "Suffix"},
      {"Passatempo", "Hobby"},
      {"Utilizador 3", "User 3"},
      {"Telefone principal da empresa", "Company Main Phone"},
      {"Filhos", "Children"},
      {"Fax da empresa", "Business Fax"},
      {"Código postal da residência", "Home Postal Code"},
      {"Localização", "Location"},
      {"Dados para facturação", "Billing Information"},
      {"Fax da residência", "Home Fax"},
      {"Página na Web", "Web Page"},
      {"Rua da residência (2)", "Home Street 2"},
      {"Localidade da empresa", "Business City"},
      {"Localidade do outro endereço", "Other City"},
      {"Rua da empresa", "Business Street"},
      {"Tipo de correio electrónico 3", "E-mail 3 Type"},
      {"Nome do assistente", "Assistant's Name"},
      {"Sexo", "Gender"},
      {"Telefone do assistente", "Assistant's Phone"},
      {"Nome a apresentar para o correio electrónico", "E-mail Display Name"},
      {"Endereço do correio electrónico 3", "E-mail 3 Address"},
      {"Utilizador 4", "User 4"},
      {"Nome do gestor", "Manager's Name"},
      {"País/Região da Empresa", "Business Country/Region"},
      {"Tel. de resposta", "Callback"},
      {"Telefone principal", "Primary Phone"},
      {"Endereço de correio electrónico", "E-mail Address"},
      {"RDIS", "ISDN"},
      {"2º telefone da empresa", "Business Phone 2"},
      {"Distrito da residência", "Home State"},
      {"Outro fax", "Other Fax"},
      {"Rua da empresa 3", "Business Street 3"},
      {"Localidade da residência", "Home City"},
      {"Distrito do outro endereço", "Other State"},
      {"Rua da empresa 2", "Business Street 2"},
      {"Título", "Title"},
      {"Rua da residência (3)", "Home Street 3"},
      {"Gabinete", "Office Location"},
      {"País da Residência/Região", "Home Country/Region"},
      {"Telefone do carro", "Car Phone"},
      {"Empresa", "Company"},
      {"Apartado da residência", "Home Address PO Box"},
      {"Apartado do outro endereço", "Other Address PO Box"},
      {"Rua da residência", "Home Street"},
      {"Nome a apresentar para o correio electrónico 3", "E-mail 3 Display Name"},
      {"Confidencialidade", "Sensitivity"},
      {"Notas", "Notes"},
      {"Primeiro nome", "First Name"},
      {"Rua do outro endereço", "Other Street"},
      {"Outros nomes/apelidos", "Middle Name"},
      {"Quilometragem", "Mileage"},
      {"Utilizador 1", "User 1"},
  };
  return names;
}

// Outlook in Polish, as the mail server's own table of Outlook's headers by language
// names its columns.
const std::vector<Translation>& OutlookPolish() {
  static const std::vector<Translation> names = {
      {"Adres e-mail 2", "E-mail 2 Address"},
      {"Stanowisko", "Job Title"},
      {"Inny adres - kraj/region", "Other Country/Region"},
      {"Teleks", "Telex"},
      {"Internetowe informacje wolny/zajęty", "Internet Free Busy"},
      {"Inny adres - ulica 2", "Other Street 2"},
      {"Zawód", "Profession"},
      {"Typ poczty e-mail", "E-mail Type"},
      {"Konto", "Account"},
      {"Kategorie", "Categories"},
      {"Urodziny", "Birthday"},
      {"Służbowa skrzynka pocztowa", "Business Address PO Box"},
      {"Inny adres - ulica 3", "Other Street 3"},
      {"PESEL", "Government ID Number"},
      {"Nazwisko", "Last Name"},
      {"Radiotelefon", "Radio Phone"},
      {"Rocznica", "Anniversary"},
      {"Telefon TTY/TDD", "TTY/TDD Phone"},
      {"Rodzaj e-mail 2", "E-mail 2 Type"},
      {"Wyświetlana nazwa e-mail 2", "E-mail 2 Display Name"},
      {"Adres służbowy - kod pocztowy", "Business Postal Code"},
      {"Inny telefon", "Other Phone"},
      {"Priorytet", "Priority"},
      {"Inicjały", "Initials"},
      {"Współmałżonek", "Spouse"},
      {"Dział", "Department"},
      {"Telefon domowy", "Home Phone"},
      {"Telefon służbowy", "Business Phone"},
      {"Firma Yomi", "Company Yomi"},
      {"Inny adres - kod pocztowy", "Other Postal Code"},
      {"Adres służbowy - województwo", "Business State"},
      {"Użytkownik 2", "User 2"},
      {"Telefon domowy 2", "Home Phone 2"},
      {"Telefon komórkowy", "Mobile Phone"},
      {"Sufiks", "Suffix"},
      {"Użytkownik 3", "User 3"},
      {"Główny telefon do firmy", "Company Main Phone"},
      {"Dzieci", "Children"},
      {"Faks służbowy", "Business Fax"},
      {"Adres domowy - kod pocztowy", "Home Postal Code"},
      {"Lokalizacja", "Location"},
      {"Informacje rozliczeniowe", "Billing Information"},
      {"Faks domowy", "Home Fax"},
      {"Strona sieci Web", "Web Page"},
      {"Adres domowy - ulica (2)", "Home Street 2"},
      {"Adres służbowy - miejscowość", "Business City"},
      {"Inny adres - miejscowość", "Other City"},
      {"Adres służbowy - ulica", "Business Street"},
      {"Rodzaj e-mail 3", "E-mail 3 Type"},
      {"Imię i nazwisko asystenta", "Assistant's Name"},
      {"Płeć", "Gender"},
      {"Telefon asystenta", "Assistant's Phone"},
      {"Wyświetlana nazwa e-mail", "E-mail Display Name"},
      {"Adres e-mail 3", "E-mail 3 Address"},
      {"Nazwisko Yomi", "Surname Yomi"},
      {"Użytkownik 4", "User 4"},
      {"Menedżer", "Manager's Name"},
      {"Adres służbowy - kraj/region", "Business Country/Region"},
      {"Wywołanie zwrotne", "Callback"},
      {"Telefon podstawowy", "Primary Phone"},
      {"Adres e-mail", "E-mail Address"},
      {"Telefon służbowy 2", "Business Phone 2"},
      {"Adres domowy - województwo", "Home State"},
      {"Inny faks", "Other Fax"},
      {"Adres służbowy - ulica 3", "Business Street 3"},
      {"Adres domowy - miejscowość", "Home City"},
      {"Inny adres - województwo", "Other State"},
      {"Adres służbowy - ulica 2", "Business Street 2"},
      {"Tytuł", "Title"},
      {"Adres domowy - ulica (3)", "Home Street 3"},
      {"Lokalizacja biura", "Office Location"},
      {"Imię Yomi", "Given Yomi"},
      {"Adres domowy - kraj/region", "Home Country/Region"},
      {"Telefon w samochodzie", "Car Phone"},
      {"Firma", "Company"},
      {"Domowa skrzynka pocztowa", "Home Address PO Box"},
      {"Inna skrzynka pocztowa", "Other Address PO Box"},
      {"Adres domowy - ulica", "Home Street"},
      {"Wyświetlana nazwa e-mail 3", "E-mail 3 Display Name"},
      {"Charakter", "Sensitivity"},
      {"Notatki", "Notes"},
      {"Imię", "First Name"},
      {"Inny adres - ulica", "Other Street"},
      {"Drugie imię", "Middle Name"},
      {"Przebieg", "Mileage"},
      {"Użytkownik 1", "User 1"},
  };
  return names;
}

// Outlook in Swedish, as the mail server's own table of Outlook's headers by language
// names its columns.
const std::vector<Translation>& OutlookSwedish() {
  static const std::vector<Translation> names = {
      {"E-postadress 2", "E-mail 2 Address"},
      {"Befattning", "Job Title"},
      {"Annat land", "Other Country/Region"},
      {"Ledig/upptagen-information för Internet", "Internet Free Busy"},
      {"Annan gata 2", "Other Street 2"},
      {"Yrke", "Profession"},
      {"E-posttyp", "E-mail Type"},
      {"Konto", "Account"},
      {"Kategorier", "Categories"},
      {"Födelsedag", "Birthday"},
      {"Arbetsadress, box", "Business Address PO Box"},
      {"Annan gata 3", "Other Street 3"},
      {"Personnummer", "Government ID Number"},
      {"Efternamn", "Last Name"},
      {"Telefon 2", "Radio Phone"},
      {"Årsdag", "Anniversary"},
      {"TTY/TDD-telefon", "TTY/TDD Phone"},
      {"E-posttyp 2", "E-mail 2 Type"},
      {"E-postnamn 2", "E-mail 2 Display Name"},
      {"Postadress, arbete", "Business Postal Code"},
      {"Telefon, annan", "Other Phone"},
      {"Prioritet", "Priority"},
      {"Initialer", "Initials"},
      {"Make maka", "Spouse"},
      {"Avdelning", "Department"},
      {"Hem", "Home Phone"},
      {"Arbete", "Business Phone"},
      {"Företag Yomi", "Company Yomi"},
      {"Personsökare", "Pager"},
      {"Annat postnummer", "Other Postal Code"},
      {"Region, arbete", "Business State"},
      {"Användare 2", "User 2"},
      {"Telefon 2, hem", "Home Phone 2"},
      {"Mobiltelefon", "Mobile Phone"},
      {"Namnsuffix", "Suffix"},
      {"Användare 3", "User 3"},
      {"Företag, växel", "Company Main Phone"},
      {"Barn", "Children"},
      {"Fax arbete", "Business Fax"},
      {"Postnr, hem", "Home Postal Code"},
      {"Plats", "Location"},
      {"Fakturering", "Billing Information"},
      {"Fax, hem", "Home Fax"},
      {"Webbsida", "Web Page"},
      {"Gatuadress 2, hem", "Home Street 2"},
      {"Ort, arbete", "Business City"},
      {"Annan ort", "Other City"},
      {"Gatuadress, arbete", "Business Street"},
      {"E-posttyp 3", "E-mail 3 Type"},
      {"Namn, assistent", "Assistant's Name"},
      {"Kön", "Gender"},
      {"Telefon, assistent", "Assistant's Phone"},
      {"E-postnamn", "E-mail Display Name"},
      {"E-postadress 3", "E-mail 3 Address"},
      {"Efternamn Yomi", "Surname Yomi"},
      {"Användare 4", "User 4"},
      {"Namn, chef", "Manager's Name"},
      {"Land, arbete", "Business Country/Region"},
      {"Motringning", "Callback"},
      {"Telefon 1", "Primary Phone"},
      {"E-postadress", "E-mail Address"},
      {"Telefon 2, arbete", "Business Phone 2"},
      {"Region, hem", "Home State"},
      {"Fax, annan", "Other Fax"},
      {"Gatuadress 3, arbete", "Business Street 3"},
      {"Hemort", "Home City"},
      {"Annan region", "Other State"},
      {"Gatuadress 2, arbete", "Business Street 2"},
      {"Titel", "Title"},
      {"Gatuadress 3, hem", "Home Street 3"},
      {"Arbetsplats", "Office Location"},
      {"Förnamn Yomi", "Given Yomi"},
      {"Land, hem", "Home Country/Region"},
      {"Biltelefon", "Car Phone"},
      {"Företag", "Company"},
      {"Hemadress, box", "Home Address PO Box"},
      {"Annan adress, box", "Other Address PO Box"},
      {"Gatuadress, hem", "Home Street"},
      {"E-postnamn 3", "E-mail 3 Display Name"},
      {"Känslighet", "Sensitivity"},
      {"Anteckningar", "Notes"},
      {"Förnamn", "First Name"},
      {"Annan gata", "Other Street"},
      {"Mellannamn", "Middle Name"},
      {"Reseersättning (km)", "Mileage"},
      {"Användare 1", "User 1"},
  };
  return names;
}

// The languages of a layout, each as its names and their English ones, in the order
// they are tried after English.
std::vector<std::vector<Translation>> Languages(CsvLayout layout) {
  std::vector<std::vector<Translation>> languages;
  if (layout == CsvLayout::kThunderbird) {
    for (const ThunderbirdLanguage& language : kThunderbirdLanguages) {
      std::vector<Translation>& names = languages.emplace_back();
      for (size_t k = 0; k < kThunderbirdColumns; ++k)
        names.push_back({language.names[k], kThunderbirdOrder[k]});
    }
  } else if (layout == CsvLayout::kOutlook) {
    languages.push_back(OutlookGerman());
    languages.push_back(OutlookFrench());
    languages.push_back(OutlookSpanish());
    languages.push_back(OutlookItalian());
    languages.push_back(OutlookDutch());
    languages.push_back(OutlookPortugueseOfBrazil());
    languages.push_back(OutlookPortugueseOfPortugal());
    languages.push_back(OutlookPolish());
    languages.push_back(OutlookSwedish());
  }
  return languages;
}

// `folded` must already have gone through Folded; only the table's names are folded here. The
// first match wins, so a second entry with the same folded name would never be reached. Group,
// types and caption come from the table as they stand.
std::optional<ColumnMeaning> FromTable(const std::vector<Column>& columns, const std::string& folded) {
  for (const Column& column : columns) {
    if (Folded(column.name) == folded)
      return ColumnMeaning{column.part, column.group, column.types, column.caption};
  }
  return std::nullopt;
}

// The order settles ties in RecogniseHeader. "First Name,Last Name,Notes" is known whole by all
// three tables and so is taken as Google's. A layout left out of this list is never tried.
constexpr CsvLayout kLayouts[] = {CsvLayout::kGoogle, CsvLayout::kOutlook, CsvLayout::kThunderbird};

}  // namespace

// The switch has no default; the return after it serves a value outside the three enumerators. The
// names are literals, so the pointer stays valid.
const char* CsvLayoutName(CsvLayout layout) {
  switch (layout) {
    case CsvLayout::kGoogle:
      return "Google Contacts";
    case CsvLayout::kOutlook:
      return "Outlook";
    case CsvLayout::kThunderbird:
      return "Thunderbird";
  }
  return "";
}

// Gives "Google Contacts, Outlook and Thunderbird", the end of CheckCsvFile's message about an
// unknown column. The names are written out here and not taken from kLayouts, so a new layout has
// to be added in both places.
std::string CsvLayoutNames() {
  return std::string(CsvLayoutName(CsvLayout::kGoogle)) + ", " + CsvLayoutName(CsvLayout::kOutlook) +
         " and " + CsvLayoutName(CsvLayout::kThunderbird);
}

// Gives nothing for a name the layout does not know. A blank name is in no table and gives nothing
// as well, so a caller that allows blank columns has to skip them first, as RecogniseHeader does.
std::optional<ColumnMeaning> ColumnOf(CsvLayout layout, std::string_view name) {
  const std::string folded = Folded(name);
  switch (layout) {
    case CsvLayout::kGoogle:
      // The pattern is tried first because numbered names have no fixed end and are not in the
      // table; a name without " - " falls through to the table at once.
      if (auto numbered = GoogleNumbered(folded)) return numbered;
      return FromTable(GoogleColumns(), folded);
    case CsvLayout::kOutlook:
      return FromTable(OutlookColumns(), folded);
    case CsvLayout::kThunderbird:
      return FromTable(ThunderbirdColumns(), folded);
  }
  return std::nullopt;
}

namespace {

// The meanings of a header's columns in one language of a layout; the second name a
// language gives twice takes its second meaning.
std::vector<std::optional<ColumnMeaning>> MeaningsIn(CsvLayout layout,
                                                     const std::vector<Translation>& language,
                                                     const std::vector<std::string>& names) {
  std::vector<std::optional<ColumnMeaning>> meanings;
  std::vector<std::string> seen;
  for (const std::string& name : names) {
    const std::string folded = Folded(name);
    const size_t before = static_cast<size_t>(std::count(seen.begin(), seen.end(), folded));
    seen.push_back(folded);
    const char* english = nullptr;
    size_t matches = 0;
    for (const Translation& translation : language) {
      if (Folded(translation.local) != folded) continue;
      english = translation.english;
      if (matches++ == before) break;
    }
    // A program may leave a column's name in English (Outlook in Spanish leaves many).
    if (folded.empty()) {
      meanings.emplace_back();
    } else {
      meanings.push_back(ColumnOf(layout, english == nullptr ? std::string_view(name) : english));
    }
  }
  return meanings;
}

size_t KnownCount(const std::vector<std::optional<ColumnMeaning>>& meanings) {
  return static_cast<size_t>(std::count_if(
      meanings.begin(), meanings.end(), [](const std::optional<ColumnMeaning>& m) { return m.has_value(); }));
}

}  // namespace

std::vector<ColumnMeaning> HeaderMeanings(CsvLayout layout, const std::vector<std::string>& names) {
  std::vector<std::optional<ColumnMeaning>> best;
  for (const std::string& name : names) best.push_back(ColumnOf(layout, name));
  size_t bestKnown = KnownCount(best);
  // A language is looked at only while English leaves columns unknown.
  for (const std::vector<Translation>& language : Languages(layout)) {
    if (bestKnown == names.size()) break;
    std::vector<std::optional<ColumnMeaning>> meanings = MeaningsIn(layout, language, names);
    const size_t known = KnownCount(meanings);
    if (known > bestKnown) {
      best = std::move(meanings);
      bestKnown = known;
    }
  }
  std::vector<ColumnMeaning> out;
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string caption(TrimSpaces(names[k]));
    if (best[k]) {
      out.push_back(std::move(*best[k]));
    } else if (caption.empty()) {
      out.emplace_back();
    } else {
      out.push_back(ColumnMeaning{Part::kNoteLine, "", {}, caption, true});
    }
  }
  return out;
}

RecognisedHeader RecogniseHeader(const std::vector<std::string>& names) {
  RecognisedHeader best;
  size_t bestKnown = 0;
  size_t bestUnknown = 0;
  bool any = false;
  for (const CsvLayout layout : kLayouts) {
    const std::vector<ColumnMeaning> meanings = HeaderMeanings(layout, names);
    size_t known = 0;
    size_t unknownCount = 0;
    std::optional<size_t> unknown;
    for (size_t k = 0; k < names.size(); ++k) {
      if (Folded(names[k]).empty()) continue;
      if (!meanings[k].unknown) {
        ++known;
      } else {
        ++unknownCount;
        if (!unknown) unknown = k;
      }
    }
    if (!unknown && known > 0) return RecognisedHeader{layout, 0};
    if (!any || known > bestKnown) {
      any = true;
      bestKnown = known;
      bestUnknown = unknownCount;
      best.layout = layout;
      best.firstUnknown = unknown.value_or(0);
    }
  }
  if (bestKnown < 2 || bestKnown <= bestUnknown) best.layout.reset();
  return best;
}

}  // namespace norvella
