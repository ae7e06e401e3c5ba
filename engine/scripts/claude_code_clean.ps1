$ErrorActionPreference = 'SilentlyContinue'

# True while the settings file may still hand Claude Code a gateway entry
# other than the user's own values put back (restored, by exact name). The
# names are read from the text itself, so that a name PowerShell would
# fold into another, or a file it cannot read, still counts.
function Test-GatewayEntries([string[]]$restored) {
    if (-not (Test-Path -LiteralPath $settingsPath -PathType Leaf)) { return $false }
    try { $bytes = [IO.File]::ReadAllBytes($settingsPath) } catch { return $true }
    # Latin-1 turns any byte into one character: the names are ASCII either way.
    $text = [Text.Encoding]::GetEncoding(28591).GetString($bytes)
    $report = Get-NameReport $text
    if ($report.Valid) {
        foreach ($name in $report.EnvNames) {
            if (($gatewayNames -contains $name) -and -not ($restored -ccontains $name)) { return $true }
        }
        return $false
    }
    foreach ($name in $gatewayNames) {
        if ($restored -ccontains $name) { continue }
        if ($text.IndexOf('"' + $name + '"', [StringComparison]::OrdinalIgnoreCase) -ge 0) { return $true }
    }
    return $false
}

# Takes our entries out of the settings and puts the recorded originals
# back; the names put back (one array, even when empty), or $null when the
# file was left as it was.
function Restore-Settings($originals) {
    $document = New-Object PSObject
    if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
        $text = Read-StrictText $settingsPath
        if ($null -eq $text -or (Get-NameReport $text).Ambiguous) { return $null }
        $read = Read-JsonText $text
        if (-not $read.Object) { return $null }
        $document = $read.Document
    } elseif ($null -eq $originals -or $originals.Count -eq 0) {
        return ,@()
    }
    $envObject = Get-EnvObject $document
    if ($null -eq $envObject) {
        # An env of another kind holds none of ours, and no place for the originals.
        if ($null -ne $document.PSObject.Properties['env']) { return $null }
        if ($null -eq $originals -or $originals.Count -eq 0) { return ,@() }
        $envObject = New-Object PSObject
        $document | Add-Member -NotePropertyName 'env' -NotePropertyValue $envObject
    }
    $present = @($envObject.PSObject.Properties | Where-Object { $gatewayNames -contains $_.Name } | ForEach-Object { $_.Name })
    foreach ($name in $present) { $envObject.PSObject.Properties.Remove($name) }
    $restored = @()
    if ($null -ne $originals) {
        foreach ($name in $originals.Keys) {
            $envObject | Add-Member -NotePropertyName $name -NotePropertyValue $originals[$name] -Force
            $restored += $name
        }
    }
    if ($present.Count -eq 0 -and $restored.Count -eq 0) { return ,@() }
    Write-JsonFile $settingsPath $document
    return ,$restored
}

$originals = Read-Originals
$restored = @()
try {
    $result = Restore-Settings $originals
    if ($null -ne $result) {
        $restored = @($result)
        # The originals are back in the file: the record has done its work.
        if ($null -ne $originals) { [IO.File]::Delete($originalsPath) }
    }
} catch { $restored = @() }

Remove-StoredApiKeys
if (Test-GatewayEntries $restored) { exit 2 }
exit 0
