#include "tests/support/suite_shapes.h"

#include <cmath>
#include <numeric>

#include "tests/support/mod_builder.h"

namespace {

constexpr std::size_t Rows = 64;

// The KVL format's table periods, as a test writes them into a MOD file.
constexpr std::uint16_t TablePeriods[60] = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,  //
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,  //
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 229,  //
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,
};

// Fills cells one after the other, channel by channel, row by row, pattern by pattern, and
// names every pattern it used in the order list.
struct CellWriter {
    ModBuilder& Module;
    std::size_t Next = 0;

    void Put(const ModCell& cell) {
        const std::size_t per_pattern = Rows * Module.Channels;
        const std::size_t pattern = Next / per_pattern;
        const std::size_t in_pattern = Next % per_pattern;
        Module.SetCell(pattern, in_pattern / Module.Channels, in_pattern % Module.Channels, cell);
        ++Next;
        std::vector<std::uint8_t> orders(pattern + 1);
        std::iota(orders.begin(), orders.end(), 0);
        Module.SetOrders(orders);
    }
};

std::string Named(const std::string& what, std::size_t channels) {
    return what + " " + std::to_string(channels) + "ch";
}

void AddCellShapes(std::vector<NamedModule>& shapes, std::size_t channels) {
    ModBuilder periods(channels);
    CellWriter period_cells{periods};
    for (std::uint16_t period = 1; period < 4096; ++period) {
        period_cells.Put(
            {.Period = period, .Instrument = static_cast<std::uint8_t>(1 + period % 31)});
    }
    shapes.push_back({Named("every period", channels), periods.Build()});

    ModBuilder tuned(channels);
    CellWriter tuned_cells{tuned};
    for (const std::uint16_t period : TablePeriods) {
        for (int finetune = -8; finetune < 8; ++finetune) {
            const auto value =
                static_cast<std::uint16_t>(std::lround(period * std::exp2(-finetune / 96.0)));
            tuned_cells.Put(
                {.Period = value, .Instrument = static_cast<std::uint8_t>(1 + value % 31)});
        }
    }
    shapes.push_back({Named("finetuned periods", channels), tuned.Build()});

    for (const std::string& signature :
         channels == 4 ? std::vector<std::string>{"M.K.", "FLT4"}
                       : std::vector<std::string>{ModBuilder(channels).Signature}) {
        ModBuilder effects(channels);
        effects.Signature = signature;
        CellWriter effect_cells{effects};
        for (std::size_t k = 0; k < 16 * 256; ++k) {
            const bool note = k % 2 == 0;
            effect_cells.Put(
                {.Period = note ? TablePeriods[k / 2 % 60] : std::uint16_t{0},
                 .Instrument = note ? static_cast<std::uint8_t>(1 + k % 31) : std::uint8_t{0},
                 .Effect = static_cast<std::uint8_t>(k / 256),
                 .Parameter = static_cast<std::uint8_t>(k % 256)});
        }
        shapes.push_back({Named("every effect " + signature, channels), effects.Build()});
    }

    // Instruments 0 to 255 with notes in one pattern, and without in the next.
    ModBuilder instruments(channels);
    CellWriter instrument_cells{instruments};
    for (std::size_t ins = 0; ins < 256; ++ins) {
        instrument_cells.Put({.Period = 428, .Instrument = static_cast<std::uint8_t>(ins)});
    }
    instrument_cells.Next = Rows * channels;
    for (std::size_t ins = 0; ins < 256; ++ins) {
        instrument_cells.Put({.Instrument = static_cast<std::uint8_t>(ins),
                              .Effect = 0xF,
                              .Parameter = static_cast<std::uint8_t>(ins)});
    }
    shapes.push_back({Named("every instrument", channels), instruments.Build()});

    // The most patterns the store holds, each with a note.
    const std::size_t most = 65536 / (Rows * channels * 4);
    ModBuilder full(channels);
    full.SetOrders({static_cast<std::uint8_t>(most - 1), 0});
    for (std::size_t p = 0; p < most; ++p) {
        full.SetCell(p, p % Rows, p % channels, {.Period = TablePeriods[p % 60], .Instrument = 1});
    }
    shapes.push_back({Named("the fullest store", channels), full.Build()});
}

void AddSampleShapes(std::vector<NamedModule>& shapes) {
    struct Shape {
        std::uint16_t Length, LoopStart, LoopLength;  // words
    };
    // Loops inside, at and beyond the end, cut at the end (to two bytes, too), of one word and of
    // none, in empty samples and in the longest one.
    const std::vector<Shape> list = {
        {32, 0, 1},
        {32, 0, 0},
        {32, 8, 1},
        {32, 8, 0},
        {32, 0, 2},
        {32, 0, 32},
        {32, 4, 8},
        {32, 16, 16},
        {32, 16, 17},
        {32, 20, 100},
        {32, 0, 40},
        {32, 31, 2},
        {32, 31, 5},
        {32, 32, 2},
        {32, 40, 4},
        {32, 31, 1},
        {0, 0, 1},
        {0, 4, 8},
        {1, 0, 1},
        {1, 0, 2},
        {2, 1, 1},
        {3, 1, 2},
        {64, 60, 60},
        {64, 10, 54},
        {0xFFFF, 0xFFF0, 0x20},
        {200, 0xFFFF, 0xFFFF},
        {100, 99, 1},
        {100, 50, 50},
        {6, 0, 3},
    };
    ModBuilder module;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Bytes body(std::size_t{list[i].Length} * 2);
        for (std::size_t k = 0; k < body.size(); ++k) {
            body[k] = static_cast<std::uint8_t>(k * 37 + i);
        }
        ModSample& sample = module.SetSample(i, "shape " + std::to_string(i), body);
        sample.LoopStartWords = list[i].LoopStart;
        sample.LoopLengthWords = list[i].LoopLength;
        sample.Volume = static_cast<std::uint8_t>(i * 64 / list.size());
        sample.Finetune = static_cast<std::uint8_t>(i % 16);
        module.SetCell(0, i, 0, {.Period = 428, .Instrument = static_cast<std::uint8_t>(i + 1)});
    }
    shapes.push_back({"sample shapes", module.Build()});

    ModBuilder loud;
    const std::vector<std::pair<int, int>> headers = {{65, 0}, {128, 16}, {255, 0x20}, {64, 0xFF}};
    for (std::size_t i = 0; i < headers.size(); ++i) {
        ModSample& sample = loud.SetSample(i, "loud", Bytes(16, static_cast<std::uint8_t>(i)));
        sample.Volume = static_cast<std::uint8_t>(headers[i].first);
        sample.Finetune = static_cast<std::uint8_t>(headers[i].second);
        loud.SetCell(0, i, 1, {.Period = 856, .Instrument = static_cast<std::uint8_t>(i + 1)});
    }
    shapes.push_back({"volumes and finetunes out of range", loud.Build()});
}

void AddSongShapes(std::vector<NamedModule>& shapes) {
    for (const std::size_t song_length : {0, 1, 3, 127, 128, 200, 255}) {
        ModBuilder module;
        module.SetPatternCount(4);
        for (std::size_t i = 0; i < module.Orders.size(); ++i) {
            module.Orders[i] = static_cast<std::uint8_t>((i * 7) % 4);  // after the song too
        }
        module.SongLength = static_cast<std::uint8_t>(song_length);
        for (std::size_t p = 0; p < 4; ++p) {
            module.SetCell(p, p, p, {.Period = 428, .Instrument = 1});
        }
        shapes.push_back({"song length " + std::to_string(song_length), module.Build()});
    }

    // Patterns 0 and 2 hold notes; 1 is empty; 3 holds only effects KVL drops; 4 and 5 are
    // empty; the order list names all six.
    ModBuilder trailing;
    trailing.SetPatternCount(6);
    trailing.SetOrders({0, 1, 2, 3, 4, 5});
    trailing.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
    trailing.SetCell(2, 63, 3, {.Period = 214, .Instrument = 2, .Effect = 0xC, .Parameter = 9});
    trailing.SetCell(3, 1, 1, {.Effect = 0x8, .Parameter = 0x80});
    trailing.SetCell(3, 2, 2, {.Effect = 0xE, .Parameter = 0x12});
    shapes.push_back({"trailing empty patterns", trailing.Build()});

    // The song ends before the highest entry: the entry at its end names the last pattern.
    ModBuilder hidden;
    hidden.SetOrders({0, 2});
    hidden.SongLength = 1;
    hidden.SetCell(2, 5, 1, {.Period = 428, .Instrument = 1});
    shapes.push_back({"the last pattern named only at the song's end", hidden.Build()});

    ModBuilder cut;
    cut.SetCell(0, 5, 1, {.Period = 428, .Instrument = 1});
    ModSample& looped = cut.SetSample(0, "a", Bytes(64, 5));
    looped.LoopStartWords = 4;
    looped.LoopLengthWords = 8;
    cut.SetSample(1, "b", Bytes(64, 7));
    const Bytes whole = cut.Build();
    for (const std::size_t short_by : {1, 10, 64, 100, 128, 1000}) {
        shapes.push_back(
            {"cut short by " + std::to_string(short_by),
             Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(short_by))});
    }
}

}  // namespace

std::vector<NamedModule> SuiteShapes() {
    std::vector<NamedModule> shapes;
    for (const std::size_t channels : {4, 6, 8}) {
        AddCellShapes(shapes, channels);
    }
    AddSampleShapes(shapes);
    AddSongShapes(shapes);
    shapes.push_back(
        {"the demo", ReadFile(std::filesystem::path(VELDRAN_SOURCE_DIR) / "examples/demo.mod")
                         .value_or(Bytes{})});
    return shapes;
}
