$ErrorActionPreference = 'SilentlyContinue'
$baseUrl = $env:TWK_BASE_URL
$model = $env:TWK_MODEL
# Fingerprints of the keys that Claude Desktop's profiles and state files
# held: a token with one of them is ours even with no record.
$desktopTokens = @()
if (-not [string]::IsNullOrEmpty($env:TWK_TOKEN_FINGERPRINTS)) { $desktopTokens = $env:TWK_TOKEN_FINGERPRINTS.Split(',') }
# Exit codes, each saying what is left and why.
$exitValuesLeft = 2
$exitAmbiguous = 3
$exitRecordUnreadable = 5
$exitSettingsUnreadable = 6

# True while the settings file may still hand Claude Code a gateway entry
# other than those allowed (the user's own, by exact name). The names are
# read from the text itself, so that a name PowerShell would fold into
# another, or a file it cannot read, still counts.
function Test-GatewayEntries([string[]]$allowed) {
    if (-not (Test-Path -LiteralPath $settingsPath -PathType Leaf)) { return $false }
    try { $bytes = [IO.File]::ReadAllBytes($settingsPath) } catch { return $true }
    # Latin-1 turns any byte into one character: the names are ASCII either way.
    $text = [Text.Encoding]::GetEncoding(28591).GetString($bytes)
    $report = Get-NameReport $text
    if ($report.Valid) {
        foreach ($name in $report.EnvNames) {
            if (($gatewayNames -contains $name) -and -not ($allowed -ccontains $name)) { return $true }
        }
        return $false
    }
    foreach ($name in $gatewayNames) {
        if ($allowed -ccontains $name) { continue }
        if ($text.IndexOf('"' + $name + '"', [StringComparison]::OrdinalIgnoreCase) -ge 0) { return $true }
    }
    return $false
}

# Without a record that can be read, a value counts as ours only when it
# is what Apply writes; the switches, which the user may set alike, only
# while the address is ours too; the token also when Claude Desktop was
# given the same key. ANTHROPIC_API_KEY, which Apply never writes, is the
# user's.
function Test-RecognisablyOurs([string]$name, $property, [bool]$urlOurs) {
    if ($null -eq $property -or $property.Value -isnot [string]) { return $false }
    if ($name -eq 'ANTHROPIC_AUTH_TOKEN') { return $urlOurs -or ($desktopTokens -ccontains (Get-Fingerprint $property.Value)) }
    $values = Get-GatewayValues '' $baseUrl $model
    if (-not $values.Contains($name) -or $property.Value -cne $values[$name]) { return $false }
    return $name -eq 'ANTHROPIC_BASE_URL' -or $values[$name] -ceq $model -or $urlOurs
}

# What Reset does with one name:
#   Restore: the recorded original goes back, or the name goes.
#   Keep: the value is the user's, and stays.
function Get-Decision($record, [string]$name, $property, [bool]$urlOurs) {
    if ($record.State -ne 'Readable') {
        if (Test-RecognisablyOurs $name $property $urlOurs) { return 'Restore' }
        return 'Keep'
    }
    $entry = $record.Entries[$name]
    if ($null -eq $entry) {
        # A record of the first form speaks only for the names of that time.
        if ($record.Legacy -and $name -ne $proxyName) { return 'Restore' }
        return 'Keep'
    }
    if (Test-StillOurs $entry $property) { return 'Restore' }
    # Ours taken out by hand: the user's own value still comes back.
    if ($null -eq $property -and $entry.HasOriginal) { return 'Restore' }
    return 'Keep'
}

# Takes our values out of the settings and puts the recorded originals
# back. Returns the names that may stay (the originals put back and the
# user's own values), or $null when the file was left as it was because it
# cannot be read.
function Restore-Settings($record) {
    $document = New-Object PSObject
    if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
        $text = Read-StrictText $settingsPath
        if ($null -eq $text) { return $null }
        $read = Read-JsonText $text
        if (-not $read.Object) { return $null }
        $document = $read.Document
    }
    $envObject = Get-EnvObject $document
    if ($null -eq $envObject) {
        # An env of another kind holds none of ours, and no place for the originals.
        if ($null -ne $document.PSObject.Properties['env']) { return $null }
        $envObject = New-Object PSObject
    }
    $url = $envObject.PSObject.Properties['ANTHROPIC_BASE_URL']
    $urlOurs = ($null -ne $url -and $url.Value -is [string] -and $url.Value -ceq $baseUrl)
    $allowed = @()
    $changed = $false
    foreach ($name in $gatewayNames) {
        $property = $envObject.PSObject.Properties[$name]
        if ((Get-Decision $record $name $property $urlOurs) -eq 'Keep') {
            if ($null -ne $property) { $allowed += $property.Name }
            continue
        }
        $entry = $null
        if ($record.State -eq 'Readable') { $entry = $record.Entries[$name] }
        if ($null -ne $property) {
            $envObject.PSObject.Properties.Remove($name)
            $changed = $true
        }
        if ($null -ne $entry -and $entry.HasOriginal) {
            $envObject | Add-Member -NotePropertyName $name -NotePropertyValue $entry.Original -Force
            $allowed += $name
            $changed = $true
        }
    }
    if ($changed) {
        if ($null -eq $document.PSObject.Properties['env']) {
            $document | Add-Member -NotePropertyName 'env' -NotePropertyValue $envObject
        }
        Write-JsonFile $settingsPath $document
    }
    return ,$allowed
}

# Whether the record still holds a value of the user's that Reset did not
# put back.
function Test-OriginalsPending($record) {
    foreach ($entry in $record.Entries.Values) { if ($entry.HasOriginal) { return $true } }
    return $false
}

if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
    $text = Read-StrictText $settingsPath
    if ($null -ne $text -and (Get-NameReport $text).Ambiguous) { exit $exitAmbiguous }
}
$record = Read-Record
$allowed = $null
try { $allowed = Restore-Settings $record } catch { $allowed = @() }
# The user's own stored key comes back where Apply took one; otherwise none
# stays that Claude Code would send in place of the user's settings.
$storedOwed = $false
if ($record.State -eq 'Readable' -and $record.Stored.Count -gt 0) {
    try { $storedOwed = -not (Restore-StoredApiKeys $record.Stored) } catch { $storedOwed = $true }
} else {
    [void](Remove-StoredApiKeys)
}

if ($null -eq $allowed) {
    # Nothing could be taken out or put back: the record keeps the originals.
    if ((Test-GatewayEntries @()) -or ($record.State -eq 'Readable' -and (Test-OriginalsPending $record))) {
        exit $exitSettingsUnreadable
    }
    $allowed = @()
}
if ((Test-GatewayEntries $allowed) -or $storedOwed) { exit $exitValuesLeft }
# What it holds of the user's is theirs to take back by hand.
if ($record.State -eq 'Unreadable') { exit $exitRecordUnreadable }
# The originals are back in the file: the record has done its work.
[IO.File]::Delete($originalsPath)
exit 0
