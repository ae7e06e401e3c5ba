# Shared by the Claude Code write and clean-up scripts, which run it first.
# Strict UTF-8: bytes in another encoding make a file unreadable instead of
# turning into U+FFFD that would then be written back.
$utf8 = New-Object System.Text.UTF8Encoding $false, $true
Remove-TypeData System.Array -ErrorAction SilentlyContinue
# ConvertTo-Json flattens what lies deeper than this into text, so a deeper
# document counts as unreadable and is never written back.
$jsonDepth = 100
$settingsPath = [IO.Path]::Combine($env:USERPROFILE, '.claude', 'settings.json')
$gatewayNames = 'ANTHROPIC_AUTH_TOKEN', 'ANTHROPIC_API_KEY', 'ANTHROPIC_BASE_URL', 'ANTHROPIC_MODEL',
    'ANTHROPIC_DEFAULT_OPUS_MODEL', 'ANTHROPIC_DEFAULT_SONNET_MODEL', 'ANTHROPIC_DEFAULT_HAIKU_MODEL',
    'ANTHROPIC_SMALL_FAST_MODEL', 'CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY', 'CLAUDE_CODE_USE_GATEWAY',
    'CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK', 'API_TIMEOUT_MS'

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

# What a file holds: Blank (empty or white space), Object (the top-level JSON
# object, in Document), or neither, which is unreadable: not strict UTF-8,
# not JSON, too deep, or a value that is not an object (arrays included).
function Read-JsonText([string]$text) {
    $read = @{ Blank = $false; Object = $false; Document = $null }
    if ([string]::IsNullOrWhiteSpace($text)) { $read.Blank = $true; return $read }
    # ConvertFrom-Json unrolls a top-level array, so only text that opens
    # with a brace can be an object.
    if (-not $text.TrimStart().StartsWith('{')) { return $read }
    $options = @{}
    # Keep ISO dates as text where ConvertFrom-Json would turn them into dates.
    if ((Get-Command ConvertFrom-Json).Parameters.ContainsKey('DateKind')) { $options['DateKind'] = 'String' }
    try { $document = ConvertFrom-Json -InputObject $text @options } catch { return $read }
    if ($document -isnot [Management.Automation.PSCustomObject] -or (Test-TooDeep $document)) { return $read }
    $read.Object = $true
    $read.Document = $document
    return $read
}

function Read-JsonFile([string]$path) {
    try { $text = [IO.File]::ReadAllText($path, $utf8) } catch { return @{ Blank = $false; Object = $false; Document = $null } }
    return Read-JsonText $text
}

# Writes a new file beside the old one and puts it in place in one step, so
# that a failure leaves the old file whole; the new file never stays behind.
function Write-JsonFile([string]$path, $document) {
    $json = $document | ConvertTo-Json -Depth $jsonDepth
    $newPath = $path + '.twk-' + [Guid]::NewGuid().ToString('N') + '.tmp'
    try {
        [IO.File]::WriteAllText($newPath, $json, $utf8)
        if ([IO.File]::Exists($path)) {
            [IO.File]::Replace($newPath, $path, [NullString]::Value)
        } else {
            [IO.File]::Move($newPath, $path)
        }
    } finally {
        if ([IO.File]::Exists($newPath)) { [IO.File]::Delete($newPath) }
    }
}

# Names present in an object, compared as JSON compares them: by case.
function Get-PresentNames($object, [string[]]$names) {
    return @($object.PSObject.Properties | Where-Object { $names -ccontains $_.Name } | ForEach-Object { $_.Name })
}

# Drops the stored API-key entries from Claude Code's state file. Claude Code
# rewrites that file while it runs, so it is written back only when it holds
# one of them; any error leaves it as it was.
function Remove-StoredApiKeys {
    $statePath = [IO.Path]::Combine($env:USERPROFILE, '.claude.json')
    if (-not (Test-Path -LiteralPath $statePath -PathType Leaf)) { return }
    try {
        $text = [IO.File]::ReadAllText($statePath, $utf8)
        if (-not ($text.Contains('"primaryApiKey"') -or $text.Contains('"customApiKeyResponses"'))) { return }
        $read = Read-JsonText $text
        if (-not $read.Object) { return }
        $present = Get-PresentNames $read.Document @('primaryApiKey', 'customApiKeyResponses')
        if ($present.Count -eq 0) { return }
        foreach ($name in $present) { $read.Document.PSObject.Properties.Remove($name) }
        Write-JsonFile $statePath $read.Document
    } catch { }
}
