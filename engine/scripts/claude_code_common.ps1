# Shared by the Claude Code write and clean-up scripts, which run it first.
# Strict UTF-8: bytes in another encoding make a file unreadable instead of
# turning into U+FFFD that would then be written back.
$utf8 = New-Object System.Text.UTF8Encoding $false, $true
Remove-TypeData System.Array -ErrorAction SilentlyContinue
# ConvertTo-Json flattens what lies deeper than this into text, so a deeper
# document counts as unreadable and is never written back.
$jsonDepth = 100
$settingsPath = [IO.Path]::Combine($env:USERPROFILE, '.claude', 'settings.json')
# What Apply did to each gateway name, and the user's own values it replaced.
$originalsPath = [IO.Path]::Combine($env:USERPROFILE, '.claude', 'tarnwick-originals.json')
$recordMaxBytes = 1048576
$gatewayNames = 'ANTHROPIC_AUTH_TOKEN', 'ANTHROPIC_API_KEY', 'ANTHROPIC_BASE_URL', 'ANTHROPIC_MODEL',
    'ANTHROPIC_DEFAULT_OPUS_MODEL', 'ANTHROPIC_DEFAULT_SONNET_MODEL', 'ANTHROPIC_DEFAULT_HAIKU_MODEL',
    'ANTHROPIC_SMALL_FAST_MODEL', 'CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY', 'CLAUDE_CODE_USE_GATEWAY',
    'CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK', 'API_TIMEOUT_MS', 'HTTPS_PROXY'
# Written only when the user takes the Windows proxy for Claude Code; the
# record knows it only then.
$proxyName = 'HTTPS_PROXY'
$jsonString = '"(?:[^"\\]|\\.)*"'

function Test-Container($value) {
    return ($value -is [Management.Automation.PSCustomObject]) -or ($value -is [Array])
}

# True when a container nests deeper than ConvertTo-Json would write whole.
# A stack of its own rather than recursion: no call depth to run out of.
function Test-TooDeep($document) {
    $pending = New-Object System.Collections.Stack
    $pending.Push([object[]]@(0, $document))
    while ($pending.Count -gt 0) {
        $level, $value = $pending.Pop()
        if ($level -gt $jsonDepth) { return $true }
        $children = New-Object System.Collections.ArrayList
        if ($value -is [Management.Automation.PSCustomObject]) {
            foreach ($property in $value.PSObject.Properties) { [void]$children.Add($property.Value) }
        } else {
            foreach ($item in $value) { [void]$children.Add($item) }
        }
        foreach ($child in $children) {
            if (Test-Container $child) { $pending.Push([object[]]@(($level + 1), $child)) }
        }
    }
    return $false
}

# The member names of a JSON text as JSON sees them, which PowerShell's
# objects cannot show: they ignore case and keep one of two equal names.
#   Valid: the text is one object, as far as its brackets go.
#   Ambiguous: two names of one object are equal when case is ignored, a
#     top-level name is "env" in another case, or a name is one that
#     PowerShell's objects cannot hold (empty, PSObject, pstypenames). Claude
#     Code would read such a file differently from any PowerShell object made
#     of it.
#   EnvNames: every name inside a top-level member called env in any case.
function Get-NameReport([string]$text) {
    $report = @{ Valid = $false; Ambiguous = $false; EnvNames = New-Object System.Collections.ArrayList }
    $tokens = [regex]::Matches($text, $jsonString + '|[{}\[\]:,]|[^\s{}\[\]:,"]+')
    $frames = New-Object System.Collections.ArrayList
    $expectName = $false
    $lastName = $null
    $closedTop = $false
    foreach ($token in $tokens) {
        if ($closedTop) { return $report }
        $t = $token.Value
        $frame = $null
        if ($frames.Count -gt 0) { $frame = $frames[$frames.Count - 1] }
        if ($t -eq '{' -or $t -eq '[') {
            if ($null -eq $frame -and $t -ne '{') { return $report }
            $underEnv = $false
            if ($null -ne $frame) {
                $underEnv = $frame.UnderEnv -or ($frames.Count -eq 1 -and $lastName -eq 'env')
            }
            $names = New-Object 'System.Collections.Generic.HashSet[string]' ([StringComparer]::OrdinalIgnoreCase)
            [void]$frames.Add(@{ Object = ($t -eq '{'); Names = $names; UnderEnv = $underEnv })
            $expectName = ($t -eq '{')
        } elseif ($t -eq '}' -or $t -eq ']') {
            if ($null -eq $frame) { return $report }
            $frames.RemoveAt($frames.Count - 1)
            if ($frames.Count -eq 0) { $closedTop = $true }
            $expectName = $false
        } elseif ($t -eq ',') {
            $expectName = ($null -ne $frame -and $frame.Object)
        } elseif ($t -eq ':') {
            $expectName = $false
        } elseif ($expectName -and $t.StartsWith('"')) {
            $name = [regex]::Unescape($t.Substring(1, $t.Length - 2))
            if (-not $frame.Names.Add($name)) { $report.Ambiguous = $true }
            # No PowerShell object carries these names as they are.
            if ($name -eq '' -or $name -eq 'PSObject' -or $name -eq 'pstypenames') { $report.Ambiguous = $true }
            if ($frames.Count -eq 1) {
                $lastName = $name
                if ($name -eq 'env' -and $name -cne 'env') { $report.Ambiguous = $true }
            }
            if ($frame.UnderEnv) { [void]$report.EnvNames.Add($name) }
            $expectName = $false
        } elseif ($null -eq $frame) {
            return $report
        }
    }
    $report.Valid = $closedTop
    return $report
}

# Whether text is plain JSON, which Windows PowerShell 5.1 and PowerShell 7
# read alike and write back unchanged in meaning. PowerShell 7 also takes
# comments and trailing commas, turns NaN and numbers beyond a double into
# text, and a lone surrogate into U+FFFD; a UTF-16 file read as UTF-8 holds
# NUL characters. Such text is set aside whole, on both versions.
function Test-PlainJson([string]$text) {
    if ($text.IndexOf([char]0) -ge 0) { return $false }
    $tokens = [regex]::Matches($text, $jsonString + '|[{}\[\]:,]|[^\s{}\[\]:,"]+')
    $previous = ''
    foreach ($token in $tokens) {
        $t = $token.Value
        if ($t.StartsWith('"')) {
            if (-not (Test-PlainString $t)) { return $false }
        } elseif (($t -eq '}' -or $t -eq ']') -and $previous -eq ',') {
            return $false
        } elseif ($t.Length -gt 1 -or '{}[]:,'.IndexOf($t) -lt 0) {
            if (-not (Test-PlainWord $t)) { return $false }
        }
        $previous = $t
    }
    return $true
}

# A quoted string with no raw control character and no lone surrogate.
function Test-PlainString([string]$quoted) {
    if ($quoted -match '[\x00-\x1f]') { return $false }
    $units = [regex]::Matches($quoted, '\\u([0-9a-fA-F]{4})|\\.|[^\\]')
    $pendingHigh = $false
    foreach ($unit in $units) {
        $code = -1
        if ($unit.Groups[1].Success) { $code = [Convert]::ToInt32($unit.Groups[1].Value, 16) }
        $high = $code -ge 0xD800 -and $code -le 0xDBFF
        $low = $code -ge 0xDC00 -and $code -le 0xDFFF
        if ($pendingHigh -ne $low) { return $false }
        $pendingHigh = $high
    }
    return -not $pendingHigh
}

# true, false, null, or a number that a double holds and, without a fraction
# or exponent, a 64-bit integer too.
function Test-PlainWord([string]$word) {
    if ($word -ceq 'true' -or $word -ceq 'false' -or $word -ceq 'null') { return $true }
    if ($word -cnotmatch '^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$') { return $false }
    if ($word -match '^-?[0-9]+$') {
        $integer = [long]0
        return [long]::TryParse($word, [Globalization.NumberStyles]::AllowLeadingSign, [Globalization.CultureInfo]::InvariantCulture, [ref]$integer)
    }
    $number = [double]0
    if (-not [double]::TryParse($word, [Globalization.NumberStyles]::Float, [Globalization.CultureInfo]::InvariantCulture, [ref]$number)) { return $false }
    return -not ([double]::IsInfinity($number) -or [double]::IsNaN($number))
}

# What a file holds: Blank (empty or white space), Object (the top-level JSON
# object, in Document), or neither, which is unreadable: not strict UTF-8,
# not JSON, too deep, or a value that is not an object (arrays included).
function Read-JsonText([string]$text) {
    $read = @{ Blank = $false; Object = $false; Document = $null }
    if ([string]::IsNullOrWhiteSpace($text)) { $read.Blank = $true; return $read }
    # ConvertFrom-Json unrolls a top-level array, so only text that opens
    # with a brace can be an object.
    if (-not $text.TrimStart().StartsWith('{')) { return $read }
    if (-not (Test-PlainJson $text)) { return $read }
    $options = @{}
    # Keep ISO dates as text where ConvertFrom-Json would turn them into dates.
    if ((Get-Command ConvertFrom-Json).Parameters.ContainsKey('DateKind')) { $options['DateKind'] = 'String' }
    try { $document = ConvertFrom-Json -InputObject $text @options } catch { return $read }
    if ($document -isnot [Management.Automation.PSCustomObject] -or (Test-TooDeep $document)) { return $read }
    $read.Object = $true
    $read.Document = $document
    return $read
}

# The text of a file in strict UTF-8; $null when it cannot be read so.
function Read-StrictText([string]$path) {
    try { return [IO.File]::ReadAllText($path, $utf8) } catch { return $null }
}

function Read-JsonFile([string]$path) {
    $text = Read-StrictText $path
    if ($null -eq $text) { return @{ Blank = $false; Object = $false; Document = $null } }
    return Read-JsonText $text
}

# Puts text in place of the file at path in one step, so that a failure
# leaves the old file whole; the new file never stays behind. With bom, the
# text starts with UTF-8's byte-order mark.
function Write-TextFile([string]$path, [string]$text, [bool]$bom = $false) {
    $newPath = $path + '.twk-' + [Guid]::NewGuid().ToString('N') + '.tmp'
    try {
        [IO.File]::WriteAllText($newPath, $text, (New-Object System.Text.UTF8Encoding $bom))
        if ([IO.File]::Exists($path)) {
            [IO.File]::Replace($newPath, $path, [NullString]::Value)
        } else {
            [IO.File]::Move($newPath, $path)
        }
    } finally {
        if ([IO.File]::Exists($newPath)) { [IO.File]::Delete($newPath) }
    }
}

function Write-JsonFile([string]$path, $document) {
    Write-TextFile $path ($document | ConvertTo-Json -Depth $jsonDepth)
}

# The env object of a settings document: the member called exactly env.
function Get-EnvObject($document) {
    $member = $document.PSObject.Properties['env']
    if ($null -eq $member -or $member.Name -cne 'env') { return $null }
    if ($member.Value -is [Management.Automation.PSCustomObject]) { return $member.Value }
    return $null
}

# The record of what Apply did to each gateway name: for every name, the
# value that stood before the first Apply (Original, when HasOriginal) and
# the fingerprint of the value Apply wrote (Written; $null where it removed
# the name). While an Apply replaces the settings, the record also holds the
# fingerprint of what it is about to write (Pending): a stop at any point
# leaves either value known as ours. A record of the first form holds only
# originals under "env", with nothing known of what was written: Known is
# then false.
#   State: None (no record), Readable, or Unreadable (broken or too large).
function Read-Record {
    $record = @{ State = 'None'; Legacy = $false; Entries = @{}; Stored = [ordered]@{} }
    if (-not (Test-Path -LiteralPath $originalsPath -PathType Leaf)) { return $record }
    $record.State = 'Unreadable'
    # Read whole into PowerShell objects, a record of megabytes would take
    # minutes; no Apply writes one of more than a few kilobytes.
    if ((Get-Item -LiteralPath $originalsPath).Length -gt $recordMaxBytes) { return $record }
    $read = Read-JsonFile $originalsPath
    if (-not $read.Object) { return $record }
    $names = $read.Document.PSObject.Properties['names']
    if ($null -eq $names) {
        $envObject = Get-EnvObject $read.Document
        if ($null -eq $envObject) { return $record }
        $record.Legacy = $true
        foreach ($property in $envObject.PSObject.Properties) {
            if ($gatewayNames -contains $property.Name) {
                $record.Entries[$property.Name] = @{ HasOriginal = $true; Original = $property.Value; Written = $null; Pending = $null; Known = $false }
            }
        }
    } else {
        if ($names.Value -isnot [Management.Automation.PSCustomObject]) { return $record }
        foreach ($property in $names.Value.PSObject.Properties) {
            $entry = $property.Value
            if ($entry -isnot [Management.Automation.PSCustomObject]) { return $record }
            $written = $entry.PSObject.Properties['written']
            if ($null -eq $written -or ($null -ne $written.Value -and $written.Value -isnot [string])) { return $record }
            $pending = $entry.PSObject.Properties['pending']
            $pendingValue = $null
            if ($null -ne $pending) {
                if ($pending.Value -isnot [string]) { return $record }
                $pendingValue = $pending.Value
            }
            $original = $entry.PSObject.Properties['original']
            $value = $null
            if ($null -ne $original) { $value = $original.Value }
            $record.Entries[$property.Name] = @{ HasOriginal = ($null -ne $original); Original = $value; Written = $written.Value; Pending = $pendingValue; Known = $true }
        }
        $stored = $read.Document.PSObject.Properties['stored']
        if ($null -ne $stored) {
            if ($stored.Value -isnot [Management.Automation.PSCustomObject]) { return $record }
            foreach ($property in $stored.Value.PSObject.Properties) {
                if ($storedKeyNames -cnotcontains $property.Name -or $property.Value -isnot [string]) { return $record }
                $record.Stored[$property.Name] = $property.Value
            }
        }
    }
    $record.State = 'Readable'
    return $record
}

# With pending, each name records what stands now as written (Before) and
# what is about to be written as pending; without, what was written. Stored:
# the user's stored API-key entries that Apply took from Claude Code's state
# file, by name, with the text of their values.
function Write-Record($entries, [bool]$pending, $stored) {
    $names = [ordered]@{}
    foreach ($name in $gatewayNames) {
        $entry = $entries[$name]
        if ($null -eq $entry) { continue }
        $item = [ordered]@{}
        if ($entry.HasOriginal) { $item['original'] = $entry.Original }
        if ($pending) {
            $item['written'] = $entry.Before
            if ($null -ne $entry.Written) { $item['pending'] = $entry.Written }
        } else {
            $item['written'] = $entry.Written
        }
        $names[$name] = New-Object PSObject -Property $item
    }
    $members = [ordered]@{ version = 2; names = (New-Object PSObject -Property $names) }
    if ($null -ne $stored -and $stored.Count -gt 0) { $members['stored'] = New-Object PSObject -Property $stored }
    Write-JsonFile $originalsPath (New-Object PSObject -Property $members)
}

# The SHA-256 of a value's UTF-8 bytes, in lower-case hex: what the record
# keeps of a value Apply wrote, so that the key goes into no new file.
function Get-Fingerprint([string]$value) {
    $sha = [Security.Cryptography.SHA256]::Create()
    try { $hash = $sha.ComputeHash((New-Object System.Text.UTF8Encoding $false).GetBytes($value)) } finally { $sha.Dispose() }
    return ([BitConverter]::ToString($hash) -replace '-', '').ToLowerInvariant()
}

# Whether the env member (a property, or $null when absent) still holds
# what Apply left there, or what an Apply that stopped was about to write,
# by the record's entry.
function Test-StillOurs($entry, $property) {
    if (-not $entry.Known) { return $true }
    if ($null -eq $property) { return ($null -eq $entry.Written) }
    if ($property.Value -isnot [string]) { return $false }
    $fingerprint = Get-Fingerprint $property.Value
    return ($fingerprint -ceq $entry.Written) -or ($null -ne $entry.Pending -and $fingerprint -ceq $entry.Pending)
}

# The values Apply writes, by name; HTTPS_PROXY only with a proxy.
function Get-GatewayValues([string]$key, [string]$baseUrl, [string]$model, [string]$proxy = '') {
    $values = [ordered]@{
        'ANTHROPIC_BASE_URL' = $baseUrl
        'ANTHROPIC_AUTH_TOKEN' = $key
        'ANTHROPIC_MODEL' = $model
        'ANTHROPIC_DEFAULT_OPUS_MODEL' = $model
        'ANTHROPIC_DEFAULT_SONNET_MODEL' = $model
        'ANTHROPIC_DEFAULT_HAIKU_MODEL' = $model
        'ANTHROPIC_SMALL_FAST_MODEL' = $model
        'CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY' = '1'
        'CLAUDE_CODE_USE_GATEWAY' = '1'
        'CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK' = '1'
        'API_TIMEOUT_MS' = '600000'
    }
    if ($proxy -ne '') { $values[$proxyName] = $proxy }
    return $values
}

# Copies the file to the next free path.bakN, numbered after the highest
# one there, and returns that path.
function Save-Backup([string]$path) {
    $folder = [IO.Path]::GetDirectoryName($path)
    $prefix = [IO.Path]::GetFileName($path) + '.bak'
    $highest = 0
    foreach ($file in [IO.Directory]::GetFiles($folder, $prefix + '*')) {
        $suffix = [IO.Path]::GetFileName($file).Substring($prefix.Length)
        if ($suffix -match '^[0-9]{1,9}$' -and [int]$suffix -gt $highest) { $highest = [int]$suffix }
    }
    $backup = $path + '.bak' + ($highest + 1)
    [IO.File]::Copy($path, $backup, $false)
    return $backup
}

# Top-level members of a large JSON object, found by .NET's own regular
# expressions rather than read into PowerShell objects: a state file of tens
# of megabytes takes seconds this way. Each match holds the member's name
# and, with the comma before it, the exact text it spans. $null when the
# text is not one object made of members.
function Split-TopLevelMembers([string]$text) {
    $nested = '[{\[](?>' + $jsonString + '|[^"{}\[\]]+|(?<d>[{\[])|(?<-d>[}\]]))*(?(d)(?!))[}\]]'
    $value = '(?:' + $jsonString + '|' + $nested + '|[^\s,{}\[\]"]+)'
    $pattern = '\G\s*(?<comma>,)?\s*(?<name>' + $jsonString + ')\s*:\s*' + $value
    # A bound on the time, so that malformed text cannot make it search forever.
    $regex = New-Object Text.RegularExpressions.Regex $pattern, ([Text.RegularExpressions.RegexOptions]::None), ([TimeSpan]::FromSeconds(20))
    $open = [regex]::Match($text, '\A\s*\{')
    if (-not $open.Success) { return $null }
    $members = New-Object System.Collections.ArrayList
    $at = $open.Length
    while ($true) {
        $match = $regex.Match($text, $at)
        if (-not $match.Success) { break }
        if (($members.Count -eq 0) -eq $match.Groups['comma'].Success) { return $null }
        [void]$members.Add($match)
        $at = $match.Index + $match.Length
    }
    if (-not [regex]::IsMatch($text.Substring($at), '\A\s*\}\s*\z')) { return $null }
    return @{ Members = $members; Open = $open.Length; End = $at }
}

$statePath = [IO.Path]::Combine($env:USERPROFILE, '.claude.json')
$storedKeyNames = 'primaryApiKey', 'customApiKeyResponses'

# Claude Code's state file as text, without a byte-order mark (Bom says
# whether it had one). Search: the text to look for names in, whatever the
# encoding. Unreadable: UTF-16, not UTF-8, or no access; Missing: no file.
# Claude Code rewrites that file while it runs: it is written back only when
# something in it must change, and then every other byte stays.
function Read-StateText {
    $state = @{ Missing = $false; Unreadable = $false; Text = $null; Search = ''; Bom = $false }
    if (-not (Test-Path -LiteralPath $statePath -PathType Leaf)) { $state.Missing = $true; return $state }
    try { $bytes = [IO.File]::ReadAllBytes($statePath) } catch { $state.Unreadable = $true; return $state }
    $state.Bom = $bytes.Length -ge 3 -and $bytes[0] -eq 0xEF -and $bytes[1] -eq 0xBB -and $bytes[2] -eq 0xBF
    if ($bytes.Length -ge 2 -and (($bytes[0] -eq 0xFF -and $bytes[1] -eq 0xFE) -or ($bytes[0] -eq 0xFE -and $bytes[1] -eq 0xFF))) {
        $encoding = [Text.Encoding]::Unicode
        if ($bytes[0] -eq 0xFE) { $encoding = [Text.Encoding]::BigEndianUnicode }
        $state.Search = $encoding.GetString($bytes)
        $state.Unreadable = $true
        return $state
    }
    # Latin-1 turns any byte into one character: the names are ASCII either way.
    $state.Search = [Text.Encoding]::GetEncoding(28591).GetString($bytes)
    $start = 0
    if ($state.Bom) { $start = 3 }
    try { $state.Text = $utf8.GetString($bytes, $start, $bytes.Length - $start) } catch { $state.Unreadable = $true }
    return $state
}

# The name of a top-level member that Split-TopLevelMembers found.
function Get-MemberName($member) {
    $rawName = $member.Groups['name'].Value
    return [regex]::Unescape($rawName.Substring(1, $rawName.Length - 2))
}

# The stored API-key entries of Claude Code's state file, and its text
# without them:
#   State None: the file holds none at its top level; Left: it may hold one
#     but cannot be edited (UTF-16, not one object made of members); Found.
#   Removed: each entry's name and the exact text of its value.
function Split-StoredApiKeys {
    $found = @{ State = 'None'; Kept = $null; Bom = $false; Removed = [ordered]@{}; Read = $null }
    $state = Read-StateText
    $found.Read = $state.Search
    $named = $false
    foreach ($name in $storedKeyNames) { if ($state.Search.Contains('"' + $name + '"')) { $named = $true } }
    if (-not $named) { return $found }
    $split = $null
    if (-not $state.Unreadable) { $split = Split-TopLevelMembers $state.Text }
    if ($null -eq $split) { $found.State = 'Left'; return $found }
    $text = $state.Text
    $kept = New-Object System.Text.StringBuilder $text.Length
    [void]$kept.Append($text, 0, $split.Open)
    $keptCount = 0
    foreach ($member in $split.Members) {
        $name = Get-MemberName $member
        $at = $member.Groups['name'].Index
        if ($storedKeyNames -ccontains $name) {
            $valueAt = $text.IndexOf(':', $at + $member.Groups['name'].Length) + 1
            $found.Removed[$name] = $text.Substring($valueAt, $member.Index + $member.Length - $valueAt).Trim()
            continue
        }
        $space = $text.Substring($member.Index, $at - $member.Index)
        if ($member.Groups['comma'].Success) { $space = $space.Remove($member.Groups['comma'].Index - $member.Index, 1) }
        # The first member kept has no comma before it, whatever came first.
        if ($keptCount -gt 0) { [void]$kept.Append(',') }
        $keptCount++
        [void]$kept.Append($space)
        [void]$kept.Append($text, $at, $member.Index + $member.Length - $at)
    }
    # The names stand only below the top level: nothing of the kind to remove.
    if ($found.Removed.Count -eq 0) { return $found }
    [void]$kept.Append($text, $split.End, $text.Length - $split.End)
    $found.State = 'Found'
    $found.Kept = $kept.ToString()
    $found.Bom = $state.Bom
    return $found
}

# Puts the state file without its stored entries in place, unless Claude
# Code, which writes the file while it runs, changed it since it was read:
# then it is read again, a few times at most. onFound runs first, with what
# is about to be removed. The last Split-StoredApiKeys, with State Changed
# when the file never stood still.
function Write-WithoutStoredApiKeys([scriptblock]$onFound) {
    for ($attempt = 0; $attempt -lt 3; $attempt++) {
        $found = Split-StoredApiKeys
        if ($found.State -ne 'Found') { return $found }
        if ($null -ne $onFound) { & $onFound $found }
        if ((Read-StateText).Search -cne $found.Read) { continue }
        Write-TextFile $statePath $found.Kept $found.Bom
        return $found
    }
    $found.State = 'Changed'
    return $found
}

# Drops the stored API-key entries from Claude Code's state file. True when
# a stored key is left in it.
function Remove-StoredApiKeys {
    try { $state = (Write-WithoutStoredApiKeys $null).State } catch { return $true }
    return $state -eq 'Left' -or $state -eq 'Changed'
}

# Puts the stored entries that Apply took (name and value text) back into
# Claude Code's state file, unless it holds stored entries of its own by
# now; every other byte stays. False when the file cannot be edited.
function Restore-StoredApiKeys($stored) {
    $state = Read-StateText
    if ($state.Unreadable) { return $false }
    $members = @()
    foreach ($name in $stored.Keys) { $members += '"' + $name + '": ' + $stored[$name] }
    if ($state.Missing) {
        Write-TextFile $statePath ("{`n  " + ($members -join ",`n  ") + "`n}`n")
        return $true
    }
    $text = $state.Text
    $split = Split-TopLevelMembers $text
    if ($null -eq $split) { return $false }
    foreach ($member in $split.Members) { if ($storedKeyNames -ccontains (Get-MemberName $member)) { return $true } }
    $insert = "`n  " + ($members -join ",`n  ")
    if ($split.Members.Count -gt 0) { $insert = ',' + $insert }
    Write-TextFile $statePath ($text.Substring(0, $split.End) + $insert + $text.Substring($split.End)) $state.Bom
    return $true
}
