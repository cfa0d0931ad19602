#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The model names of the catalogues, each catalogue file read once and read again when it
// changes, searched in memory with the matching of the catalogue search statement
// "Model LIKE '%' || text || '%' ORDER BY Model": the text is a LIKE pattern ("%" any run of
// characters, "_" any one character) found anywhere in the model, ASCII letters in either case.
class ModelSearchIndex
{
public:
    // Appends to hits the positions of the catalogue file's models that match text, in the
    // file's model order; models(path) gives their names. Nothing for a file that cannot be read.
    void search(const std::string& path, const std::string& text, std::vector<size_t>& hits);
    // The model names of the file as last read, in model order.
    const std::vector<std::string>& models(const std::string& path) const;

private:
    struct Catalogue
    {
        std::string signature;
        std::vector<std::string> models;
        // Upper-cased ASCII models, each followed by a zero byte, all in one text.
        std::string folded;
        std::vector<size_t> starts; // where each model begins in folded
        bool ascii = true;          // every model plain ASCII
    };

    Catalogue& load(const std::string& path);

    std::unordered_map<std::string, Catalogue> m_catalogues;
};
