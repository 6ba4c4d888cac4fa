// The files the benchmarks read: a temporary directory that lives as long
// as the process, WAVE files of one piece of audio in the three stored
// formats, and a catalogue file.
#ifndef ADLIB_BENCH_BENCH_FILES_H
#define ADLIB_BENCH_BENCH_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace adlib_bench {

// Created on first use, removed with everything in it at exit.
const std::string& BenchDirectory();

// Writes a WAVE file with format tag 1 (16 kHz, 16-bit), 6 or 7 (8 kHz,
// 8-bit) holding `data` as its sample bytes; returns its path.
std::string WriteWaveFile(const std::string& fileName, std::uint16_t formatTag,
                          const std::vector<std::uint8_t>& data);

// Reads a file whole, so that the benchmarks start from the page cache.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Number of records in the benchmark catalogue, the most the file holds.
constexpr std::uint32_t kCatalogueRecords = 65535;

// Writes "audiocfg.dat" into BenchDirectory() (record i: ID i, name
// "item_NNNNN", file name "clip_NNNNN.wav") and loads it as the library's
// catalogue, once; clips are then opened by names relative to the
// directory. Returns the file's bytes.
const std::vector<std::uint8_t>& LoadBenchCatalogue();

// Speech-like G.711 codes: a slowly varying tone with noise, so that the
// values move through every segment as recorded speech does.
std::vector<std::uint8_t> SpeechLikeCodes(std::size_t count);

// The same sound as A-law codes.
std::vector<std::uint8_t> MuLawToALaw(const std::vector<std::uint8_t>& muLaw);

}  // namespace adlib_bench

#endif
