// Countries as the portal names them, with the Turkish labels that forms and customers hold.
import { foldTurkish, matchesWordPrefixes, turkishCollator } from "./turkish.ts";

export interface CountryRow {
  /** The portal's own name (its forms and cuts, mostly at most 20 characters). */
  value: string;
  /** The Turkish display name. */
  label: string;
  /** The English display name. */
  en: string;
}

export interface CountryOption {
  /** The Turkish label: the text that forms and saved customers hold as `country`. */
  value: string;
  label: string;
  en: string;
  /** The portal's name. */
  gib: string;
  aliases: readonly string[];
}

const PORTAL_NAME_LIMIT = 20;

export const COUNTRIES: readonly CountryRow[] = [
  { value: "Türkiye", label: "Türkiye", en: "Turkey" },
  { value: "Abd Minor Outlying A", label: "ABD Minor Outlying Adaları", en: "United States Minor Outlying Islands" },
  { value: "Abd Virjin Adaları", label: "ABD Virjin Adaları", en: "United States Virgin Islands" },
  { value: "Afganistan", label: "Afganistan", en: "Afghanistan" },
  { value: "Almanya", label: "Almanya", en: "Germany" },
  { value: "Amerika Birleşik Dev", label: "Amerika Birleşik Devletleri", en: "United States" },
  { value: "Amerika Samoasi", label: "Amerika Samoası", en: "American Samoa" },
  { value: "Andorra", label: "Andorra", en: "Andorra" },
  { value: "Angola", label: "Angola", en: "Angola" },
  { value: "Anguilla", label: "Anguilla", en: "Anguilla" },
  { value: "Antartika", label: "Antarktika", en: "Antarctica" },
  { value: "Antigua Ve Bermuda", label: "Antigua ve Barbuda", en: "Antigua and Barbuda" },
  { value: "Arjantin", label: "Arjantin", en: "Argentina" },
  { value: "Arnavutluk", label: "Arnavutluk", en: "Albania" },
  { value: "Aruba", label: "Aruba", en: "Aruba" },
  { value: "Avustralya", label: "Avustralya", en: "Australia" },
  { value: "Avustralya Okyanusu", label: "Avustralya Okyanusu", en: "Australian Oceania" },
  { value: "Avusturya", label: "Avusturya", en: "Austria" },
  { value: "Azerbaycan", label: "Azerbaycan", en: "Azerbaijan" },
  { value: "Bahamalar", label: "Bahamalar", en: "Bahamas" },
  { value: "Bahreyn", label: "Bahreyn", en: "Bahrain" },
  { value: "Bangladeş", label: "Bangladeş", en: "Bangladesh" },
  { value: "Barbados", label: "Barbados", en: "Barbados" },
  { value: "Belçika", label: "Belçika", en: "Belgium" },
  { value: "Belize", label: "Belize", en: "Belize" },
  { value: "Benin", label: "Benin", en: "Benin" },
  { value: "Bermuda", label: "Bermuda", en: "Bermuda" },
  { value: "Beyaz Rusya", label: "Beyaz Rusya", en: "Belarus" },
  { value: "Bhutan", label: "Bhutan", en: "Bhutan" },
  { value: "Bolivya", label: "Bolivya", en: "Bolivia" },
  { value: "Bosna-Hersek", label: "Bosna-Hersek", en: "Bosnia and Herzegovina" },
  { value: "Bostvana", label: "Botsvana", en: "Botswana" },
  { value: "Bouvet Adası", label: "Bouvet Adası", en: "Bouvet Island" },
  { value: "Brezilya", label: "Brezilya", en: "Brazil" },
  { value: "Brunei", label: "Brunei", en: "Brunei" },
  { value: "Bulgaristan", label: "Bulgaristan", en: "Bulgaria" },
  { value: "Burkina Faso", label: "Burkina Faso", en: "Burkina Faso" },
  { value: "Burma", label: "Burma", en: "Burma" },
  { value: "Burundi", label: "Burundi", en: "Burundi" },
  { value: "Birleşik Arap Emirli", label: "Birleşik Arap Emirlikleri", en: "United Arab Emirates" },
  { value: "Birleşik Devletler M", label: "Birleşik Devletler Minor Outlying Adaları", en: "United States Minor Outlying Islands" },
  { value: "Birleşik Krallik", label: "Birleşik Krallık", en: "United Kingdom" },
  { value: "Bismark Archipelago", label: "Bismarck Takımadaları", en: "Bismarck Archipelago" },
  { value: "Cape Verde", label: "Cape Verde", en: "Cape Verde" },
  { value: "Cayman Adaları", label: "Cayman Adaları", en: "Cayman Islands" },
  { value: "Cebeli Tarik", label: "Cebelitarık", en: "Gibraltar" },
  { value: "Ceuta Ve Melilla", label: "Ceuta ve Melilla", en: "Ceuta and Melilla" },
  { value: "Cezayir", label: "Cezayir", en: "Algeria" },
  { value: "Christmas Adaları", label: "Christmas Adaları", en: "Christmas Island" },
  { value: "Cook Adaları", label: "Cook Adaları", en: "Cook Islands" },
  { value: "Cibuti", label: "Cibuti", en: "Djibouti" },
  { value: "Çad", label: "Çad", en: "Chad" },
  { value: "Çek Cumhuriyeti", label: "Çek Cumhuriyeti", en: "Czech Republic" },
  { value: "Çeçen Cumhuriyeti", label: "Çeçen Cumhuriyeti", en: "Chechen Republic" },
  { value: "Çin Halk Cumhuriyeti", label: "Çin Halk Cumhuriyeti", en: "China" },
  { value: "Danimarka", label: "Danimarka", en: "Denmark" },
  { value: "Dağistan Cumhuriyeti", label: "Dağıstan Cumhuriyeti", en: "Republic of Dagestan" },
  { value: "Dominik Cumhuriyeti", label: "Dominik Cumhuriyeti", en: "Dominican Republic" },
  { value: "Dominika", label: "Dominika", en: "Dominica" },
  { value: "Doğu Timor", label: "Doğu Timor", en: "Timor-Leste" },
  { value: "Dubai", label: "Dubai", en: "Dubai" },
  { value: "Ekvator", label: "Ekvator", en: "Ecuador" },
  { value: "Ekvator Ginesi", label: "Ekvator Ginesi", en: "Equatorial Guinea" },
  { value: "El Salvador", label: "El Salvador", en: "El Salvador" },
  { value: "Endonezya", label: "Endonezya", en: "Indonesia" },
  { value: "Ermenistan", label: "Ermenistan", en: "Armenia" },
  { value: "Eritre", label: "Eritre", en: "Eritrea" },
  { value: "Estonya", label: "Estonya", en: "Estonia" },
  { value: "Etiyopya", label: "Etiyopya", en: "Ethiopia" },
  { value: "Falkland Adaları", label: "Falkland Adaları", en: "Falkland Islands" },
  { value: "Faroe Adaları", label: "Faroe Adaları", en: "Faroe Islands" },
  { value: "Fas", label: "Fas", en: "Morocco" },
  { value: "Fransa", label: "Fransa", en: "France" },
  { value: "Fransiz Guyanasi", label: "Fransız Guyanası", en: "French Guiana" },
  { value: "Fransiz Güney Toprak", label: "Fransız Güney Toprakları", en: "French Southern Territories" },
  { value: "Fransiz Polinezyasi", label: "Fransız Polinezyası", en: "French Polynesia" },
  { value: "Fiji", label: "Fiji", en: "Fiji" },
  { value: "Fildişi Sahili", label: "Fildişi Sahili", en: "Côte d'Ivoire" },
  { value: "Filipinler", label: "Filipinler", en: "Philippines" },
  { value: "Filistin", label: "Filistin", en: "Palestine" },
  { value: "Finlandiya", label: "Finlandiya", en: "Finland" },
  { value: "Gabon", label: "Gabon", en: "Gabon" },
  { value: "Gambiya", label: "Gambiya", en: "Gambia" },
  { value: "Gana", label: "Gana", en: "Ghana" },
  { value: "Grenada", label: "Grenada", en: "Grenada" },
  { value: "Grönland", label: "Grönland", en: "Greenland" },
  { value: "Guadelup", label: "Guadelup", en: "Guadeloupe" },
  { value: "Guam", label: "Guam", en: "Guam" },
  { value: "Guatemala", label: "Guatemala", en: "Guatemala" },
  { value: "Guyana", label: "Guyana", en: "Guyana" },
  { value: "Güney Afrika Cumhuri", label: "Güney Afrika Cumhuriyeti", en: "South Africa" },
  { value: "Güney Fransiz Toprak", label: "Güney Fransız Toprakları", en: "French Southern Territories" },
  { value: "Güney Georgia Ve Gün", label: "Güney Georgia ve Güney Sandwich Adaları", en: "South Georgia and the South Sandwich Islands" },
  { value: "Güney Kore Cumhuriye", label: "Güney Kore Cumhuriyeti", en: "South Korea" },
  { value: "Güney Sudan", label: "Güney Sudan", en: "South Sudan" },
  { value: "Güney Yemen", label: "Güney Yemen", en: "South Yemen" },
  { value: "Gürcistan", label: "Gürcistan", en: "Georgia" },
  { value: "Gine", label: "Gine", en: "Guinea" },
  { value: "Gine-Bissau", label: "Gine-Bissau", en: "Guinea-Bissau" },
  { value: "Haiti", label: "Haiti", en: "Haiti" },
  { value: "Heard Adaları Ve Mc", label: "Heard Adası ve McDonald Adaları", en: "Heard Island and McDonald Islands" },
  { value: "Hirvatistan", label: "Hırvatistan", en: "Croatia" },
  { value: "Hollanda", label: "Hollanda", en: "Netherlands" },
  { value: "Hollanda Antilleri", label: "Hollanda Antilleri", en: "Netherlands Antilles" },
  { value: "Honduras", label: "Honduras", en: "Honduras" },
  { value: "Hong Kong", label: "Hong Kong", en: "Hong Kong" },
  { value: "Hindistan", label: "Hindistan", en: "India" },
  { value: "Irak", label: "Irak", en: "Iraq" },
  { value: "İngiliz Hint Oky.Top", label: "İngiliz Hint Okyanusu Toprakları", en: "British Indian Ocean Territory" },
  { value: "İngiliz Virgin Adala", label: "İngiliz Virjin Adaları", en: "British Virgin Islands" },
  { value: "İran", label: "İran", en: "Iran" },
  { value: "İrlanda", label: "İrlanda", en: "Ireland" },
  { value: "İspanya", label: "İspanya", en: "Spain" },
  { value: "İsrail", label: "İsrail", en: "Israel" },
  { value: "İsveç", label: "İsveç", en: "Sweden" },
  { value: "İsviçre", label: "İsviçre", en: "Switzerland" },
  { value: "İtalya", label: "İtalya", en: "Italy" },
  { value: "İzlanda", label: "İzlanda", en: "Iceland" },
  { value: "İşgal Altindaki Fili", label: "İşgal Altındaki Filistin Toprakları", en: "Occupied Palestinian Territory" },
  { value: "Jamaika", label: "Jamaika", en: "Jamaica" },
  { value: "Japonya", label: "Japonya", en: "Japan" },
  { value: "Kamboçya", label: "Kamboçya", en: "Cambodia" },
  { value: "Kamerun", label: "Kamerun", en: "Cameroon" },
  { value: "Kanada", label: "Kanada", en: "Canada" },
  { value: "Karadağ", label: "Karadağ", en: "Montenegro" },
  { value: "Katar", label: "Katar", en: "Qatar" },
  { value: "Kazakistan", label: "Kazakistan", en: "Kazakhstan" },
  { value: "Kenya", label: "Kenya", en: "Kenya" },
  { value: "Kibris Rum Kesimi", label: "Kıbrıs Rum Kesimi", en: "Cyprus" },
  { value: "Kirgizistan", label: "Kırgızistan", en: "Kyrgyzstan" },
  { value: "Kokos Adaları", label: "Kokos Adaları", en: "Cocos (Keeling) Islands" },
  { value: "Kolombiya", label: "Kolombiya", en: "Colombia" },
  { value: "Komoro Adaları", label: "Komoro Adaları", en: "Comoros" },
  { value: "Kongo", label: "Kongo", en: "Congo" },
  { value: "Kosova", label: "Kosova", en: "Kosovo" },
  { value: "Kosta Rika", label: "Kosta Rika", en: "Costa Rica" },
  { value: "Kutup Bölgeleri", label: "Kutup Bölgeleri", en: "Polar Regions" },
  { value: "Kuveyt", label: "Kuveyt", en: "Kuwait" },
  { value: "Kuzey Kibris Türk Cu", label: "Kuzey Kıbrıs Türk Cumhuriyeti", en: "Northern Cyprus" },
  { value: "Kuzey Kore Demokrati", label: "Kuzey Kore Demokratik Halk Cumhuriyeti", en: "North Korea" },
  { value: "Kuzey Mariana Adalar", label: "Kuzey Mariana Adaları", en: "Northern Mariana Islands" },
  { value: "Kuzey Yemen", label: "Kuzey Yemen", en: "North Yemen" },
  { value: "Kongo (Demokratik Cu", label: "Kongo Demokratik Cumhuriyeti", en: "Democratic Republic of the Congo" },
  { value: "Küba", label: "Küba", en: "Cuba" },
  { value: "Kiribati", label: "Kiribati", en: "Kiribati" },
  { value: "Laos", label: "Laos", en: "Laos" },
  { value: "Lesotho", label: "Lesotho", en: "Lesotho" },
  { value: "Letonya", label: "Letonya", en: "Latvia" },
  { value: "Lieshtenstein", label: "Lihtenştayn", en: "Liechtenstein" },
  { value: "Lübnan", label: "Lübnan", en: "Lebanon" },
  { value: "Lüksemburg", label: "Lüksemburg", en: "Luxembourg" },
  { value: "Liberya", label: "Liberya", en: "Liberia" },
  { value: "Libya", label: "Libya", en: "Libya" },
  { value: "Litvanya", label: "Litvanya", en: "Lithuania" },
  { value: "Macaristan", label: "Macaristan", en: "Hungary" },
  { value: "Madagaskar", label: "Madagaskar", en: "Madagascar" },
  { value: "Makao", label: "Makao", en: "Macau" },
  { value: "Makedonya", label: "Makedonya", en: "North Macedonia" },
  { value: "Malavi", label: "Malavi", en: "Malawi" },
  { value: "Maldiv Adaları", label: "Maldiv Adaları", en: "Maldives" },
  { value: "Malezya", label: "Malezya", en: "Malaysia" },
  { value: "Malta", label: "Malta", en: "Malta" },
  { value: "Mali", label: "Mali", en: "Mali" },
  { value: "Marshall Adaları", label: "Marshall Adaları", en: "Marshall Islands" },
  { value: "Martinik", label: "Martinik", en: "Martinique" },
  { value: "Mauritius", label: "Mauritius", en: "Mauritius" },
  { value: "Mayotte", label: "Mayotte", en: "Mayotte" },
  { value: "Meksika", label: "Meksika", en: "Mexico" },
  { value: "Melilla", label: "Melilla", en: "Melilla" },
  { value: "Misir", label: "Mısır", en: "Egypt" },
  { value: "Moldavya", label: "Moldavya", en: "Moldova" },
  { value: "Monaco", label: "Monaco", en: "Monaco" },
  { value: "Montserrat", label: "Montserrat", en: "Montserrat" },
  { value: "Moritanya", label: "Moritanya", en: "Mauritania" },
  { value: "Mozambik", label: "Mozambik", en: "Mozambique" },
  { value: "Moğolistan", label: "Moğolistan", en: "Mongolia" },
  { value: "Myanmar", label: "Myanmar", en: "Myanmar" },
  { value: "Mikronezya", label: "Mikronezya", en: "Micronesia" },
  { value: "Namibya", label: "Namibya", en: "Namibia" },
  { value: "Nauru", label: "Nauru", en: "Nauru" },
  { value: "Nepal", label: "Nepal", en: "Nepal" },
  { value: "Norfolk Adası", label: "Norfolk Adası", en: "Norfolk Island" },
  { value: "Norveç", label: "Norveç", en: "Norway" },
  { value: "Nijer", label: "Nijer", en: "Niger" },
  { value: "Nijerya", label: "Nijerya", en: "Nigeria" },
  { value: "Nikaragua", label: "Nikaragua", en: "Nicaragua" },
  { value: "Niue", label: "Niue", en: "Niue" },
  { value: "Orta Afrika Cumhuriy", label: "Orta Afrika Cumhuriyeti", en: "Central African Republic" },
  { value: "Özbekistan", label: "Özbekistan", en: "Uzbekistan" },
  { value: "Pakistan", label: "Pakistan", en: "Pakistan" },
  { value: "Palau", label: "Palau", en: "Palau" },
  { value: "Panama", label: "Panama", en: "Panama" },
  { value: "Papua Yeni Gine", label: "Papua Yeni Gine", en: "Papua New Guinea" },
  { value: "Paraguay", label: "Paraguay", en: "Paraguay" },
  { value: "Peru", label: "Peru", en: "Peru" },
  { value: "Polonya", label: "Polonya", en: "Poland" },
  { value: "Portekiz", label: "Portekiz", en: "Portugal" },
  { value: "Pitcairn", label: "Pitcairn", en: "Pitcairn Islands" },
  { value: "Reunion", label: "Reunion", en: "Réunion" },
  { value: "Romanya", label: "Romanya", en: "Romania" },
  { value: "Ruanda", label: "Ruanda", en: "Rwanda" },
  { value: "Rusya Federasyonu", label: "Rusya Federasyonu", en: "Russia" },
  { value: "San Marino", label: "San Marino", en: "San Marino" },
  { value: "Sao Tome And Princip", label: "Sao Tome ve Principe", en: "São Tomé and Príncipe" },
  { value: "Senegal", label: "Senegal", en: "Senegal" },
  { value: "Septe(Ceuta)", label: "Septe (Ceuta)", en: "Ceuta" },
  { value: "Seyşel Adaları Ve Ba", label: "Seyşel Adaları ve Bağlantıları", en: "Seychelles" },
  { value: "Sierra Leone", label: "Sierra Leone", en: "Sierra Leone" },
  { value: "Sirbistan", label: "Sırbistan", en: "Serbia" },
  { value: "Slovakya", label: "Slovakya", en: "Slovakia" },
  { value: "Slovenya", label: "Slovenya", en: "Slovenia" },
  { value: "Solomon Adaları", label: "Solomon Adaları", en: "Solomon Islands" },
  { value: "Somali", label: "Somali", en: "Somalia" },
  { value: "Sri Lanka", label: "Sri Lanka", en: "Sri Lanka" },
  { value: "St Vincent Ve Grenad", label: "St. Vincent ve Grenadinler", en: "Saint Vincent and the Grenadines" },
  { value: "St. Helena Ve Bağlan", label: "St. Helena ve Bağlantıları", en: "Saint Helena" },
  { value: "St. Kitts Ve Nevis", label: "St. Kitts ve Nevis", en: "Saint Kitts and Nevis" },
  { value: "St. Lucia", label: "St. Lucia", en: "Saint Lucia" },
  { value: "St. Pierre Ve Miquel", label: "St. Pierre ve Miquelon", en: "Saint Pierre and Miquelon" },
  { value: "Sudan", label: "Sudan", en: "Sudan" },
  { value: "Surinam", label: "Surinam", en: "Suriname" },
  { value: "Suriye", label: "Suriye", en: "Syria" },
  { value: "Suudi Arabistan", label: "Suudi Arabistan", en: "Saudi Arabia" },
  { value: "Svaziland", label: "Svaziland", en: "Eswatini" },
  { value: "Samoa (Batı Samoa)", label: "Samoa (Batı Samoa)", en: "Samoa" },
  { value: "Serbest Bölge (Ba-Bs)", label: "Serbest Bölge (Ba-Bs)", en: "Free Zone" },
  { value: "Singapur", label: "Singapur", en: "Singapore" },
  { value: "Şili", label: "Şili", en: "Chile" },
  { value: "Tacikistan", label: "Tacikistan", en: "Tajikistan" },
  { value: "Tayland", label: "Tayland", en: "Thailand" },
  { value: "Tayvan", label: "Tayvan", en: "Taiwan" },
  { value: "Togo", label: "Togo", en: "Togo" },
  { value: "Tokelau", label: "Tokelau", en: "Tokelau" },
  { value: "Tonga", label: "Tonga", en: "Tonga" },
  { value: "Trinidad Ve Tobago", label: "Trinidad ve Tobago", en: "Trinidad and Tobago" },
  { value: "Tunus", label: "Tunus", en: "Tunisia" },
  { value: "Turks Ve Caicos Adas", label: "Turks ve Caicos Adaları", en: "Turks and Caicos Islands" },
  { value: "Tuvalu", label: "Tuvalu", en: "Tuvalu" },
  { value: "Tanzanya (Birleşik C", label: "Tanzanya Birleşik Cumhuriyeti", en: "Tanzania" },
  { value: "Türkmenistan", label: "Türkmenistan", en: "Turkmenistan" },
  { value: "Uganda", label: "Uganda", en: "Uganda" },
  { value: "Ukrayna", label: "Ukrayna", en: "Ukraine" },
  { value: "Umman", label: "Umman", en: "Oman" },
  { value: "Uruguay", label: "Uruguay", en: "Uruguay" },
  { value: "Ürdün", label: "Ürdün", en: "Jordan" },
  { value: "Vanuatu", label: "Vanuatu", en: "Vanuatu" },
  { value: "Vatikan", label: "Vatikan", en: "Vatican City" },
  { value: "Venezuella", label: "Venezuela", en: "Venezuela" },
  { value: "Vietnam", label: "Vietnam", en: "Vietnam" },
  { value: "Wallis Ve Futuna Ada", label: "Wallis ve Futuna Adaları", en: "Wallis and Futuna" },
  { value: "Yakutistan", label: "Yakutistan", en: "Yakutia" },
  { value: "Yemen", label: "Yemen", en: "Yemen" },
  { value: "Yeni Kalodenya Ve Ba", label: "Yeni Kaledonya ve Bağlantıları", en: "New Caledonia" },
  { value: "Yeni Zelanda", label: "Yeni Zelanda", en: "New Zealand" },
  { value: "Yeni Zelanda Okyanus", label: "Yeni Zelanda Okyanusu", en: "New Zealand Oceania" },
  { value: "Yugoslavya(Eski Yugo)", label: "Yugoslavya (Eski Yugoslavya)", en: "Former Yugoslavia" },
  { value: "Yugoslavya(Sirbistan)", label: "Yugoslavya (Sırbistan)", en: "Yugoslavia (Serbia)" },
  { value: "Yunanistan", label: "Yunanistan", en: "Greece" },
  { value: "Zambia", label: "Zambia", en: "Zambia" },
  { value: "Zimbabve", label: "Zimbabve", en: "Zimbabwe" },
];

export const COUNTRY_ALIASES: Readonly<Record<string, readonly string[]>> = {
  Almanya: ["Deutschland", "DE"],
  "Amerika Birleşik Dev": ["ABD", "USA", "US", "United States of America"],
  Avusturya: ["Österreich", "AT"],
  "Birleşik Arap Emirli": ["BAE", "UAE", "Emirates"],
  "Birleşik Krallik": ["İngiltere", "UK", "GB", "Great Britain", "Britain", "England", "İskoçya"],
  "Çek Cumhuriyeti": ["Çekya", "Czechia", "CZ"],
  "Çin Halk Cumhuriyeti": ["China", "PRC", "CN"],
  Fransa: ["FR"],
  "Fildişi Sahili": ["Ivory Coast"],
  "Güney Afrika Cumhuri": ["Güney Afrika", "RSA"],
  "Güney Kore Cumhuriye": ["Kore", "Korea", "KR"],
  Hollanda: ["Holland", "Nederland", "NL"],
  İspanya: ["España", "ES"],
  İsviçre: ["Schweiz", "Suisse", "CH"],
  İtalya: ["Italia", "IT"],
  "Kibris Rum Kesimi": ["GKRY", "Kıbrıs"],
  "Kuzey Kibris Türk Cu": ["KKTC", "TRNC", "Kıbrıs"],
  Makedonya: ["Kuzey Makedonya"],
  "Rusya Federasyonu": ["Rusya", "RF"],
  "Suudi Arabistan": ["KSA"],
  Svaziland: ["Esvatini"],
  Türkiye: ["TR"],
};

const HOME_COUNTRY = "Türkiye";

export const countryOptions: readonly CountryOption[] = COUNTRIES.map(
  (row): CountryOption => ({
    value: row.label,
    label: row.label,
    en: row.en,
    gib: row.value,
    aliases: COUNTRY_ALIASES[row.value] ?? [],
  }),
).sort((a, b) => {
  if (a.gib === HOME_COUNTRY) return -1;
  if (b.gib === HOME_COUNTRY) return 1;
  return turkishCollator.compare(a.label, b.label);
});

// Folded once, since the pickers look up on every keystroke.
const foldedOptions = countryOptions.map((option) => ({
  option,
  label: foldTurkish(option.label),
  gib: foldTurkish(option.gib),
}));

function single<T>(items: T[]): T | undefined {
  return items.length === 1 ? items[0] : undefined;
}

/** The country a text names: exact label, exact portal name, then a unique folded match or folded prefix. */
export function findCountry(text: string): CountryOption | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  const exact =
    countryOptions.find((option) => option.label === trimmed) ??
    countryOptions.find((option) => option.gib === trimmed);
  if (exact) return exact;
  const folded = foldTurkish(trimmed);
  const equal = single(foldedOptions.filter((entry) => entry.label === folded || entry.gib === folded));
  if (equal) return equal.option;
  const prefixed = single(
    foldedOptions.filter((entry) => entry.label.startsWith(folded) || entry.gib.startsWith(folded)),
  );
  return prefixed?.option;
}

export function countryLabel(text: string): string {
  return findCountry(text)?.label ?? text.trim();
}

export function countryGibName(text: string): string {
  const found = findCountry(text);
  if (found) return found.gib;
  return Array.from(text.trim()).slice(0, PORTAL_NAME_LIMIT).join("");
}

export function countryMatches(option: CountryOption, query: string): boolean {
  return matchesWordPrefixes(query, option.label, option.en, option.gib, ...option.aliases);
}
