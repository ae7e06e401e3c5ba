$ErrorActionPreference = 'SilentlyContinue'

# True while the settings file may still hand Claude Code a gateway entry.
function Test-GatewayEntries {
    if (-not (Test-Path -LiteralPath $settingsPath -PathType Leaf)) { return $false }
    $read = Read-JsonFile $settingsPath
    if ($read.Object) {
        $envMember = $read.Document.PSObject.Properties['env']
        if ($null -eq $envMember -or $null -eq $envMember.Value) { return $false }
        if ($envMember.Value -is [Management.Automation.PSCustomObject]) {
            return (Get-PresentNames $envMember.Value $gatewayNames).Count -gt 0
        }
    }
    # Unreadable, or an env of another kind: look for the names themselves.
    try { $text = [Text.Encoding]::ASCII.GetString([IO.File]::ReadAllBytes($settingsPath)) } catch { return $true }
    foreach ($name in $gatewayNames) { if ($text.Contains('"' + $name + '"')) { return $true } }
    return $false
}

if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
    try {
        $read = Read-JsonFile $settingsPath
        if ($read.Object -and $read.Document.env -is [Management.Automation.PSCustomObject]) {
            $present = Get-PresentNames $read.Document.env $gatewayNames
            foreach ($name in $present) { $read.Document.env.PSObject.Properties.Remove($name) }
            if ($present.Count -gt 0) { Write-JsonFile $settingsPath $read.Document }
        }
    } catch { }
}

Remove-StoredApiKeys
if (Test-GatewayEntries) { exit 2 }
exit 0
