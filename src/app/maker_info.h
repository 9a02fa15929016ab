// The maker's addresses and numbers shown by the about box and the web-site
// button, kept in one place.
#ifndef NUMIRA_APP_MAKER_INFO_H_
#define NUMIRA_APP_MAKER_INFO_H_

namespace numira {

inline constexpr char kMakerName[] = "Orvane";
inline constexpr char kMakerWebAddress[] = "https://www.orvane.example";
inline constexpr char kMakerInfoMail[] = "info@orvane.example";
inline constexpr char kMakerSupportMail[] = "assistenza@orvane.example";
inline constexpr char kMakerPostalAddress[] = "Via dell'Esempio 1, Italia";
inline constexpr char kMakerPhoneFax[] =
    "Tel. +39 000 0000000 - Fax +39 000 0000001";
inline constexpr char kMakerSupportPhone[] = "+39 000 0000002";

}  // namespace numira

#endif  // NUMIRA_APP_MAKER_INFO_H_
