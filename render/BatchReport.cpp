/*
 * Turns batch records into report text, as CSV or as one JSON object per line. formatReport()
 * builds the same list of strings for both formats, with measuredFields() filling the middle, and
 * differs only in how it quotes them and writes empty ones.
 */
#include "render/BatchReport.h"

#include <cmath>

namespace veln::render
{
namespace
{
// formatReport() pairs these names with its values by index, so a new field must go in at the same
// place in both.
const char* const fieldNames[] = { "input", "output", "status", "error", "duration_seconds", "channels",
                                   "sample_rate", "noise_removed_db", "peak", "clipped_samples",
                                   "repaired_samples", "seconds_taken", "sample_format" };

juce::String csvQuoted (const juce::String& text)
{
    // A field with a comma, quote or line break is wrapped and its quotes doubled: a,"b" becomes
    // "a,""b""".
    if (! text.containsAnyOf (",\"\r\n"))
        return text;

    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

// Empty (null) for a non-finite value, which neither JSON nor a spreadsheet can take.
juce::String number (double value, int decimals)
{
    return std::isfinite (value) ? juce::String (value, decimals) : juce::String();
}

// Each field as text, or an empty string for one that was not measured.
juce::StringArray measuredFields (const BatchRecord& r)
{
    // Seven blanks, as many as the measured list below, keep the later fields under their names.
    if (! r.hasAudio)
        return { "", "", "", "", "", "", "" };

    return { number (r.durationSeconds, 6), juce::String (r.channels), juce::String (juce::roundToInt (r.sampleRate)),
             number (r.noiseRemovedDb, 2), number (r.peak, 6), juce::String (r.clippedSamples),
             juce::String (r.repairedSamples) };
}
}

const char* statusName (BatchRecord::Status status)
{
    switch (status)
    {
        case BatchRecord::Status::done:
            return "done";
        case BatchRecord::Status::skipped:
            return "skipped";
        case BatchRecord::Status::failed:
            return "failed";
        case BatchRecord::Status::interrupted:
            return "interrupted";
        case BatchRecord::Status::notStarted:
            return "not started";
    }

    return "failed";
}

bool reportIsCsv (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".csv");
}

juce::String formatReport (const std::vector<BatchRecord>& records, bool csv)
{
    juce::String text;

    if (csv)
    {
        juce::StringArray header;

        for (auto* name : fieldNames)
            header.add (name);

        text << header.joinIntoString (",") << "\n";
    }

    for (auto& r : records)
    {
        juce::StringArray values { r.input, r.output, statusName (r.status), r.error };
        values.addArray (measuredFields (r));
        // Failed and interrupted files keep their time; a file that was not rendered at all gets a
        // blank.
        values.add (r.status == BatchRecord::Status::skipped || r.status == BatchRecord::Status::notStarted
                        ? juce::String()
                        : number (r.secondsTaken, 3));
        values.add (r.hasAudio ? r.sampleFormat : juce::String());

        juce::StringArray fields;

        for (int i = 0; i < values.size(); ++i)
        {
            // In JSON the first four fields are strings even when empty. The last, sample_format,
            // is a string when it has text and null otherwise. Those between are bare numbers, or
            // null when empty.
            if (csv)
                fields.add (csvQuoted (values[i]));
            else if (i < 4 || (i == values.size() - 1 && values[i].isNotEmpty()))
                fields.add ("\"" + juce::String (fieldNames[i]) + "\":\"" + juce::JSON::escapeString (values[i]) + "\"");
            else
                fields.add ("\"" + juce::String (fieldNames[i]) + "\":" + (values[i].isEmpty() ? "null" : values[i]));
        }

        text << (csv ? fields.joinIntoString (",") : "{" + fields.joinIntoString (",") + "}") << "\n";
    }

    return text;
}
}
