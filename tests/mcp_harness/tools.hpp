/*
 * Builds a tool list as one JSON array, fresh on each call and with no shared state, so a caller
 * may move or change its copy. Two entries are parsed from fixed text, then a loop appends
 * generated ones until the array is full. The generated entries put Turkish text and nested
 * schemas into the list.
 */
#pragma once
// The harness's tool list: echo and slow, which the scripted host runs, and further descriptors of
// the size and shape of the real list (27 tools), which answer with an empty object.
#include <string>

#include "framework/json.hpp"

namespace mcp_harness {

inline framework::Json tool_list() {
    using framework::Json;
    Json tools = Json::parse(R"([
      {"name":"echo","title":"Echo","description":"Answers with its arguments.",
       "inputSchema":{"type":"object","properties":{"text":{"type":"string","minLength":1,"maxLength":200}},"required":["text"]},
       "annotations":{"readOnlyHint":true},"x-korvane":{"patterns":{}}},
      {"name":"slow","title":"Slow","description":"Answers after ms milliseconds.",
       "inputSchema":{"type":"object","properties":{"ms":{"type":"integer","minimum":0,"maximum":60000}}},
       "annotations":{"readOnlyHint":false},"x-korvane":{"check":"Korvane’deki Faturalar’da"}}])");
    const char* verbs[] = {"list", "get", "create", "update", "delete"};
    const char* things[] = {"invoices", "customers", "services", "companies", "drafts"};
    // The two parsed entries count towards 27, so i runs from 0 to 24 and uses each pair of verb
    // and thing once. At i = 7 the verb is 7 % 5 = 2, create, and the thing 7 / 5 = 1, customers:
    // create_customers.
    for (int i = 0; tools.size() < 27; ++i) {
        // From 25 on the pairs repeat, and the added index keeps the names distinct.
        std::string name = std::string(verbs[i % 5]) + "_" + things[(i / 5) % 5] + (i >= 25 ? "_" + std::to_string(i) : "");
        // Remainders 0 and 1 are list and get, so this test depends on the order of verbs.
        bool read_only = i % 5 < 2;
        Json tool = Json::object();
        tool["name"] = name;
        tool["title"] = name;
        tool["description"] = "Şirketin kayıtları üzerinde çalışır. Tarihler GG/AA/YYYY biçimindedir; tutarlar Türk lirası "
                              "ya da belirtilen para birimindedir. Sonuç Türkçe iletilerle döner.";
        tool["inputSchema"] = Json::parse(R"({"type":"object","properties":{
          "company":{"anyOf":[{"type":"string","minLength":1},{"type":"null"}]},
          "from":{"type":"string","pattern":"^\\d{2}/\\d{2}/\\d{4}$"},
          "to":{"type":"string","pattern":"^\\d{2}/\\d{2}/\\d{4}$"},
          "taxID":{"type":"string","pattern":"^(?:\\d{10}|\\d{11})$"},
          "items":{"type":"array","minItems":1,"maxItems":100,"items":{"type":"object","properties":{
            "name":{"type":"string","minLength":1},"quantity":{"type":"number","exclusiveMinimum":0},
            "unit":{"enum":["adet","saat","gün","kg"]}},"required":["name","quantity"]}},
          "limit":{"type":["integer","null"],"minimum":1,"maximum":500}}})");
        tool["annotations"] = Json::object({{"readOnlyHint", read_only}});
        Json extension = Json::object();
        if (!read_only) extension["check"] = "list_" + std::string(things[(i / 5) % 5]) + " ile ya da Korvane’de";
        // Messages are looked up by the pattern's own text, so these keys must equal the schema's
        // patterns once both are unescaped.
        extension["patterns"] = Json::object({{"^\\d{2}/\\d{2}/\\d{4}$", "Tarih GG/AA/YYYY biçiminde olmalı."},
                                             {"^(?:\\d{10}|\\d{11})$", "VKN 10, TCKN 11 haneli olmalı."}});
        tool["x-korvane"] = extension;
        tools.push_back(tool);
    }
    return tools;
}

}  // namespace mcp_harness
